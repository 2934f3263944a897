/*
 * Tests the ways labels reach a printer and the reply that barkod_yazdir_cmd gives for them. A
 * .json list, or a folder holding labels.json, goes to one PowerShell run that draws the labels
 * itself; other files, and the .docx files of a folder without a list, go through Word with one
 * run per document. The script builders are tested as text first. The command tests then prepare
 * files and answers in a FakePowerShell, call the command, and compare both the reply and the
 * recorded scripts.
 */
#include "sevk/label_print.hpp"

#include <gtest/gtest.h>

#include "fakes/bridge_call.hpp"
#include "fakes/fake_powershell.hpp"
#include "fakes/powershell_literals.hpp"
#include "platform/canonical_path.hpp"

namespace varduna::sevk {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Scripts carry canonical paths, and fs::canonical throws when the path is missing, so the file
// has to be written first.
std::string resolved(const fs::path& path) { return platform::to_text(fs::canonical(path)); }

// The path goes out unresolved; the command has to make it canonical before putting it in a
// script.
lib::Reply print(const std::string& printer, const fs::path& path) {
    return test::invoke("barkod_yazdir_cmd", {{"yazici", printer}, {"dosya", platform::to_text(path)}});
}

// The document each Word print call was given, in call order.
std::vector<std::string> printed_documents(const test::FakePowerShell& fake) {
    std::vector<std::string> documents;
    for (std::size_t i = 0; i < fake.calls().size(); ++i) {
        const std::string script = fake.script(i);
        // "Documents.Open(" is 15 characters long, so this lands on the opening quote of the path.
        // It fits Word scripts only, as the direct script opens no document.
        const std::size_t open = script.find("Documents.Open(") + 15;
        documents.push_back(test::read_single_quoted(script, open).value().first);
    }
    return documents;
}

TEST(DirectLabelPrintScript, DrawsTheLabelLayout) {
    const std::string script = direct_label_print_script("C:\\b\\labels.json", "Zebra");
    // The printer name stands in a literal of its own and is joined to the error text with +,
    // which keeps it out of the message string. The success text uses one count twice, so three
    // labels give "3/3".
    for (const char* part : {"Get-Content -LiteralPath 'C:\\b\\labels.json' -Raw -Encoding UTF8 | ConvertFrom-Json",
                             "throw 'Yazdırılacak barkod etiketi yok.'", "$labels = @($labels[0])",
                             "PaperSize('Varduna Barkod', 219, 144)", "Margins(0, 0, 0, 0)",
                             "DocumentName = 'Varduna Barkod'", "PrinterName = 'Zebra'",
                             "throw ('Yazıcı bulunamadı veya kullanılamıyor: ' + 'Zebra')",
                             "DrawRectangle($pen, 1.0, 1.0, 53.7, 34.6)", "'IDAHC39M Code 39 Barcode'; Size = 12",
                             "Prefix = 'SIPARIS NO: '", "Size = 8.8; Style = 'Regular'; Top = 22.0; Height = 7.0; Near = $true",
                             "Size = 10.5; Style = 'Bold'; Top = 29.2; Height = 5.1",
                             "'{0}/{0} etiket yazıcı kuyruğuna gönderildi' -f $count"}) {
        EXPECT_NE(script.find(part), std::string::npos) << part;
    }
}

TEST(WordLabelPrintScript, PrintsInTheForegroundAndAlwaysCleansUp) {
    // The printer comes first here, but second in direct_label_print_script. Both parameters take
    // strings, so swapped arguments would still compile.
    const std::string script = word_label_print_script("Zebra", "C:\\b\\a.docx");
    // The script polls BackgroundPrintingStatus so that Word is not quit while a job is still
    // being handed over. The document is opened read-only, and the cleanup sits in a finally block
    // to run after a failure as well.
    for (const char* part : {"New-Object -ComObject Word.Application", "$word.DisplayAlerts = 0",
                             "$word.ActivePrinter = 'Zebra'", "Documents.Open('C:\\b\\a.docx', $false, $true)",
                             "PrintOut([ref]$background)", "BackgroundPrintingStatus -gt 0", "'PRINT_SENT'",
                             "[Console]::Error.WriteLine($_.Exception.Message)", "exit 1", "} finally {",
                             "$word.Quit()", "[GC]::WaitForPendingFinalizers()"}) {
        EXPECT_NE(script.find(part), std::string::npos) << part;
    }
}

TEST(NextDocxPath, TakesOnlyALowerCaseDocxExtension) {
    // Something must stand before the extension: "..docx" passes with the stem ".", while ".docx"
    // alone is a name without an extension.
    for (const char* name : {"a.docx", "X_10_2.docx", "a.b.docx", "..docx"}) EXPECT_TRUE(next_docx_path(name)) << name;
    for (const char* name : {"a.DOCX", "a.docx.bak", ".docx", "docx", "a.doc", "labels.json"}) {
        EXPECT_FALSE(next_docx_path(name)) << name;
    }
}

TEST(BarkodYazdirCmd, AFolderWithALabelListIsPrintedDirectly) {
    test::FakePowerShell fake;
    test::write_text(fake.work() / "barkod" / "labels.json", "[]");
    // The folder also holds a document, to show that the list takes precedence and Word is not
    // used.
    test::write_text(fake.work() / "barkod" / "A_1_1.docx");
    // Error output beside a successful exit is ignored, and the reply is standard output without
    // its line ending.
    fake.answer({{"stdout", "3/3 etiket yazıcı kuyruğuna gönderildi\r\n"}, {"stderr", "warning"}});
    const lib::Reply reply = print("Zebra", fake.work() / "barkod");
    ASSERT_TRUE(reply.resolved) << reply.value;
    EXPECT_EQ(reply.value, "3/3 etiket yazıcı kuyruğuna gönderildi");
    ASSERT_EQ(fake.calls().size(), 1u);
    EXPECT_EQ(fake.calls()[0]["program"], "powershell");
    EXPECT_EQ(fake.script(),
              direct_label_print_script(resolved(fake.work() / "barkod" / "labels.json"), "Zebra"));
}

TEST(BarkodYazdirCmd, AListFileIsPrintedDirectlyAndItsFailuresReported) {
    test::FakePowerShell fake;
    // The name differs from labels.json on purpose: when a file is given directly, its .json
    // extension is enough to treat it as a list.
    const fs::path list = fake.work() / "etiket listesi.json";
    test::write_text(list, "[]");
    const struct {
        json answer;
        std::string message;
    } cases[] = {
        {{{"stderr", " Yazdırılacak barkod etiketi yok.\r\n"}, {"stdout", "\n partial \n"}, {"exit_code", 1}},
         "Yazdırılacak barkod etiketi yok.\npartial"},
        {{{"stderr", "Yazıcı bulunamadı veya kullanılamıyor: Yok"}, {"exit_code", 1}},
         "Yazıcı bulunamadı veya kullanılamıyor: Yok"},
        {{{"exit_code", 1}}, "Doğrudan barkod yazdırma başarısız oldu."},
        {{{"stderr", " \r\n"}, {"stdout", "\t"}, {"exit_code", 2}}, "Doğrudan barkod yazdırma başarısız oldu."},
    };
    for (const auto& c : cases) {
        fake.answer(c.answer);
        EXPECT_EQ(test::rejection(print("Zebra", list)), c.message);
    }
    // Now PowerShell cannot be started at all, which is reported with a different prefix from a
    // run that failed.
    fake.make_unavailable();
    EXPECT_EQ(test::rejection(print("Zebra", list)), "PowerShell çalıştırılamadı: No such file or directory");
}

TEST(BarkodYazdirCmd, FolderDocumentsPrintInByteOrderOneChildEach) {
    test::FakePowerShell fake;
    const fs::path folder = fake.work() / "docs";
    // Three names are not taken: "upper.DOCX", ".docx" and "notes.txt". That leaves four, hence
    // "4/4" below.
    for (const char* name : {"a.docx", "X_2_2.docx", "B.docx", "X_10_2.docx", "upper.DOCX", ".docx", "notes.txt"}) {
        test::write_text(folder / name);
    }
    // One prepared answer serves all four runs.
    fake.answer({{"stdout", "PRINT_SENT\r\n"}});
    const lib::Reply reply = print("Zebra", folder);
    ASSERT_TRUE(reply.resolved) << reply.value;
    EXPECT_EQ(reply.value, "4/4 etiket yazdırıldı");
    const std::string base = resolved(folder);
    // Names compare byte by byte: capitals sort before lower case, and "X_10_2" precedes "X_2_2"
    // because '1' is less than '2'. Numbers in names are not compared as numbers.
    EXPECT_EQ(printed_documents(fake), (std::vector<std::string>{base + "/B.docx", base + "/X_10_2.docx",
                                                                 base + "/X_2_2.docx", base + "/a.docx"}));
}

TEST(BarkodYazdirCmd, DocumentFailuresAreListedAndPrintingGoesOn) {
    test::FakePowerShell fake;
    const fs::path folder = fake.work() / "docs";
    test::write_text(folder / "a_1_2.docx");
    test::write_text(folder / "a_2_2.docx");

    // Answers are used in call order, so the first document prints and the second fails.
    fake.answers({{{"stdout", "PRINT_SENT"}}, {{"stderr", "Word yok\r\n"}, {"exit_code", 1}}});
    const lib::Reply one_failed = print("Zebra", folder);
    // One printed document is enough to resolve the reply; the failures are listed in its text.
    // The reply is rejected when none was printed.
    ASSERT_TRUE(one_failed.resolved);
    EXPECT_EQ(one_failed.value, "1/2 etiket yazdırıldı\n1 hata:\n  a_2_2.docx: Word yok");

    // The second fake supplies the new answers, but the folder still lies in the first one's work
    // directory, so that one must stay alive.
    test::FakePowerShell again;
    again.answers({{{"stderr", "e1"}, {"stdout", "o1"}, {"exit_code", 1}}, {{"exit_code", 3}}});
    // A document's two output streams are joined as for a list, and the second line is not
    // indented. A silent failure is described by its exit code instead.
    EXPECT_EQ(test::rejection(print("Zebra", folder)),
              "0/2 etiket yazdırıldı\n2 hata:\n  a_1_2.docx: e1\no1\n"
              "  a_2_2.docx: PowerShell yazdırma komutu başarısız oldu (çıkış kodu: Some(3))");
}

TEST(BarkodYazdirCmd, AStartFailureEndsDocumentPrinting) {
    test::FakePowerShell fake;
    test::write_text(fake.work() / "docs" / "a.docx");
    test::write_text(fake.work() / "docs" / "b.docx");
    fake.make_unavailable();
    // The reply is the start error by itself, without an "0/2" summary, since the next document
    // would meet the same problem.
    EXPECT_EQ(test::rejection(print("Zebra", fake.work() / "docs")),
              "PowerShell çalıştırılamadı: No such file or directory");
    // A run that could not start is not recorded as a call.
    EXPECT_TRUE(fake.calls().empty());
}

TEST(BarkodYazdirCmd, ASingleFileIsPrintedByWordWhateverItsExtension) {
    test::FakePowerShell fake;
    // The list check is case-sensitive, so "labels.JSON" goes to Word even though it holds a JSON
    // array.
    for (const char* name : {"labels.JSON", "etiket.docx", "notes.txt"}) {
        test::write_text(fake.work() / name, "[]");
        const lib::Reply reply = print("Zebra", fake.work() / name);
        ASSERT_TRUE(reply.resolved) << reply.value;
        EXPECT_EQ(reply.value, "1/1 etiket yazdırıldı");
        // The fake keeps calls from earlier passes of the loop, so the last entry is the one for
        // this file.
        EXPECT_EQ(printed_documents(fake).back(), resolved(fake.work() / name));
    }
}

TEST(BarkodYazdirCmd, MissingPathsAndEmptyFolders) {
    test::FakePowerShell fake;
    const std::string missing = platform::to_text(fake.work() / "yok");
    EXPECT_EQ(test::rejection(test::invoke("barkod_yazdir_cmd", {{"yazici", "Z"}, {"dosya", missing}})),
              "Dosya veya klasör bulunamadı: " + missing);
    EXPECT_EQ(test::rejection(test::invoke("barkod_yazdir_cmd", {{"yazici", "Z"}, {"dosya", ""}})),
              "Dosya veya klasör bulunamadı: ");
    // A folder whose sole document has an upper-case extension counts as having none.
    test::write_text(fake.work() / "empty" / "A.DOCX");
    EXPECT_EQ(test::rejection(print("Zebra", fake.work() / "empty")), "Yazdırılacak .docx dosyası bulunamadı.");
    EXPECT_TRUE(fake.calls().empty());
}

TEST(BarkodYazdirCmd, HostilePrinterNamesAndPathsStayLiterals) {
    test::FakePowerShell fake;
    for (const std::string& text : test::hostile_texts()) {
        // The folder itself holds a list and its "docs" subfolder does not, so one set of files
        // drives both kinds of script. The text serves as printer name and as part of the path.
        const fs::path folder = fake.work() / ("dir " + text);
        test::write_text(folder / "labels.json", "[]");
        test::write_text(folder / "docs" / (text + ".docx"));
        const std::string list = resolved(folder / "labels.json");
        const std::string document = resolved(folder / "docs" / (text + ".docx"));

        (void)print(text, folder);
        // The expected script is built with placeholder words, and the map says which real value
        // must appear as a literal in place of which placeholder.
        EXPECT_TRUE(test::values_stay_literal(fake.script(fake.calls().size() - 1),
                                              direct_label_print_script("LIST", "PRINTER"),
                                              {{"LIST", list}, {"PRINTER", text}}));
        (void)print(text, folder / "docs");
        EXPECT_TRUE(test::values_stay_literal(fake.script(fake.calls().size() - 1),
                                              word_label_print_script("PRINTER", "DOCUMENT"),
                                              {{"DOCUMENT", document}, {"PRINTER", text}}));
    }
}

// A label list as the generator writes it: every copy of package 1, then of package 2, ...
json label_rows(const std::vector<std::tuple<std::string, std::uint32_t, std::uint32_t>>& rows, bool test = false) {
    // Starting as an array makes an empty input dump as [] and not as null.
    json list = json::array();
    // A row of {"K1", 2, 5001} gives 5001 labels marked "1 / 2", then 5001 marked "2 / 2", 10002
    // in total.
    for (const auto& [stok, packages, copies] : rows)
        for (std::uint32_t i = 1; i <= packages; ++i)
            for (std::uint32_t copy = 0; copy < copies; ++copy)
                list.push_back({{"ean", "E-" + stok}, {"paket", std::to_string(i) + " / " + std::to_string(packages)},
                                {"sn", "7"}, {"code", "C1"}, {"name", "Sehpa"}, {"stok", stok}, {"test", test}});
    return list;
}

TEST(BarkodYazdirCmd, AListWithARowOfTooManyLabelsIsNeverPrinted) {
    test::FakePowerShell fake;
    fake.answer({{"stdout", "gönderildi"}});
    const fs::path list = fake.work() / "labels.json";
    // The limit applies to packages times copies within one row, not to the whole list: 2 x 5001 =
    // 10002 is refused, while 2 x 5000 plus a second row of 6000 prints. In the "K/2" case the
    // first row is within the limit, so the message must name the second one.
    const struct {
        json labels;
        std::string refused;  // "Stok kodu ..., paket sayısı ..."; empty when the list is printed
    } cases[] = {
        {label_rows({{"K1", 1, 10001}}), "Stok kodu K1, paket sayısı 1"},
        {label_rows({{"K1", 2, 5001}}), "Stok kodu K1, paket sayısı 2"},
        {label_rows({{"A", 3, 4}, {"K/2", 10001, 1}}), "Stok kodu K/2, paket sayısı 10001"},
        {label_rows({{"K1", 1, 10000}}), ""},
        {label_rows({{"K1", 2, 5000}, {"K2", 1, 6000}}), ""},
        {label_rows({{"K1", 1, 10001}}, true), ""},  // a test label prints alone
    };
    for (const auto& c : cases) {
        test::write_text(list, c.labels.dump());
        // Calls add up over the cases, so the check compares with the count taken just before
        // printing.
        const std::size_t calls = fake.calls().size();
        const lib::Reply reply = print("Zebra", list);
        if (c.refused.empty()) {
            EXPECT_TRUE(reply.resolved) << reply.value;
            EXPECT_EQ(fake.calls().size(), calls + 1);
            continue;
        }
        // The message shows the path as the caller gave it, not the canonical form.
        EXPECT_EQ(test::rejection(reply), "Barkod listesi yazdırılmadı: bir satır çok fazla etiket istiyor.\nDosya: " +
                                              platform::to_text(list) + "\nDetay: " + c.refused +
                                              "; bir satırdan en fazla 10000 etiket basılabilir.");
        // The refusal comes before PowerShell is started, so no part of the list is printed.
        EXPECT_EQ(fake.calls().size(), calls) << c.refused;
    }
}

TEST(BarkodYazdirCmd, ThroughTheCommandLineTool) {
    test::FakePowerShell fake;
    test::write_text(fake.work() / "list" / "labels.json", "[]");
    test::write_text(fake.work() / "docs" / "a.docx");
    const auto args = [&](const char* folder) {
        return json{{"yazici", "Zebra"}, {"dosya", platform::to_text(fake.work() / folder)}};
    };
    fake.answer({{"stdout", "2/2 etiket yazıcı kuyruğuna gönderildi\r\n"}});
    EXPECT_EQ(test::invoke_tool("barkod_yazdir_cmd", args("list")).value, "2/2 etiket yazıcı kuyruğuna gönderildi");
    // The answer prepared for the list is still in force here. Its text is not "PRINT_SENT", yet
    // the document counts as printed, so success does not depend on that word.
    EXPECT_EQ(test::invoke_tool("barkod_yazdir_cmd", args("docs")).value, "1/1 etiket yazdırıldı");
    // One silent failure answers both routes: the list gives its general message, and the document
    // gives a summary with the exit code.
    fake.answer({{"exit_code", 1}});
    EXPECT_EQ(test::rejection(test::invoke_tool("barkod_yazdir_cmd", args("list"))),
              "Doğrudan barkod yazdırma başarısız oldu.");
    EXPECT_EQ(test::rejection(test::invoke_tool("barkod_yazdir_cmd", args("docs"))),
              "0/1 etiket yazdırıldı\n1 hata:\n  a.docx: PowerShell yazdırma komutu başarısız oldu (çıkış kodu: Some(1))");
    fake.make_unavailable();
    EXPECT_EQ(test::rejection(test::invoke_tool("barkod_yazdir_cmd", args("docs"))),
              "PowerShell çalıştırılamadı: No such file or directory");
}

}  // namespace
}  // namespace varduna::sevk
