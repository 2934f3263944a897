/*
 * Tests turning a Word label document into a PNG picture. The first tests call the path and script
 * builders directly and compare plain text, so no process is involved. The later ones send
 * barkod_onizle_cmd through the bridge while a FakePowerShell stands in for the real program: a
 * test writes files under fake.work(), prepares an answer, invokes the command, then reads back
 * the reply and the recorded calls. The fake must therefore exist before the command runs.
 * Expected scripts come from label_preview_script itself, which ties the command tests to the
 * builder tests.
 */
#include "sevk/label_preview.hpp"

#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "fakes/bridge_call.hpp"
#include "fakes/fake_powershell.hpp"
#include "fakes/powershell_literals.hpp"
#include "platform/canonical_path.hpp"
#include "platform/powershell_output.hpp"

namespace varduna::sevk {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;
using platform::PathRules;

// The command answers with canonical paths, so expectations must be canonical too. fs::canonical
// throws for a path that does not exist, so write the file or folder before calling this.
std::string resolved(const fs::path& path) { return platform::to_text(fs::canonical(path)); }

// Sends the path as given, not canonical, so the resolving is left to the command under test.
lib::Reply preview(const fs::path& path) {
    return test::invoke("barkod_onizle_cmd", {{"dosya", platform::to_text(path)}});
}

TEST(PicturePath, ReplacesOrAddsThePngExtension) {
    const struct {
        const char* document;
        PathRules rules;
        const char* picture;
    } cases[] = {
        {"C:\\b\\A_1_1.docx", PathRules::windows, "C:\\b\\A_1_1.png"},
        {"\\\\?\\C:\\b\\a.b.docx", PathRules::windows, "\\\\?\\C:\\b\\a.b.png"},
        {"C:\\b.d\\label", PathRules::windows, "C:\\b.d\\label.png"},
        {"C:\\b.d/label", PathRules::windows, "C:\\b.d/label.png"},
        {"C:\\b\\.docx", PathRules::windows, "C:\\b\\.docx.png"},
        {"C:\\b\\x.", PathRules::windows, "C:\\b\\x.png"},
        {"/b.d/label", PathRules::posix, "/b.d/label.png"},
        {"/b/A.docx", PathRules::posix, "/b/A.png"},
        {"/b/back\\slash.docx", PathRules::posix, "/b/back\\slash.png"},
    };
    for (const auto& c : cases) EXPECT_EQ(picture_path_for(c.document, c.rules), c.picture) << c.document;
}

// The replacement covers the whole path, folder names included, and is case-sensitive: "x.png"
// turns into "x.pdf", but "x.PNG" stays.
TEST(FallbackPdfPath, ChangesEveryPngPart) {
    EXPECT_EQ(fallback_pdf_path("C:\\b\\A_1_1.png"), "C:\\b\\A_1_1.pdf");
    EXPECT_EQ(fallback_pdf_path("C:\\x.png\\A.png"), "C:\\x.pdf\\A.pdf");
    EXPECT_EQ(fallback_pdf_path("C:\\x.PNG\\A.png"), "C:\\x.PNG\\A.pdf");
}

TEST(LabelPreviewScript, RendersTheFirstPageOrFallsBackToAWhitePicture) {
    const std::string script = label_preview_script("C:\\b\\A.docx", "C:\\b\\A.png");
    // Both Save calls target the same PNG, so the caller finds the result at one path whichever
    // branch ran. The PDF path is not passed in; it is derived from the picture path.
    for (const char* part : {"$ErrorActionPreference = 'Stop'", "Add-Type -AssemblyName System.Windows.Forms",
                             "$word.Documents.Open('C:\\b\\A.docx')",
                             "Panes.Item(1).Pages.Item(1).Rectangles.Item(1).Range.CopyAsPicture()",
                             "$image.Save('C:\\b\\A.png', [System.Drawing.Imaging.ImageFormat]::Png)",
                             "ExportAsFixedFormat('C:\\b\\A.pdf', 17, 0, 0, 0, 0, 0, 0, $false, $false, 0, $true, 0, 0)",
                             "Bitmap(415, 631)", "Clear([System.Drawing.Color]::White)",
                             "$bitmap.Save('C:\\b\\A.png'", "$word.Quit()", "exit 1"}) {
        EXPECT_NE(script.find(part), std::string::npos) << part;
    }
}

// The top-level blocks of a script, by the word before their opening brace ("try", "catch",
// "finally"), each with its body; braces inside single-quoted strings do not count.
std::vector<std::pair<std::string, std::string>> top_level_blocks(std::string_view script) {
    // Quotes and braces must be balanced in the script. Double-quoted strings get no special
    // treatment, so a brace or an apostrophe inside one would upset the count.
    std::vector<std::pair<std::string, std::string>> blocks;
    int depth = 0;
    std::size_t body_start = 0;
    for (std::size_t i = 0; i < script.size(); ++i) {
        if (script[i] == '\'') {
            // The second member is the position just past the closing quote; one is taken off
            // because the loop's ++i adds it back.
            i = test::read_single_quoted(script, i)->second - 1;
        } else if (script[i] == '{' && depth++ == 0) {
            // The depth rises at nested braces too, but a block is recorded only when it was zero,
            // which keeps inner try blocks inside the body of their outer block.
            const std::string_view before = script.substr(0, i);
            const std::size_t end = before.find_last_not_of(' ');
            // For "} catch {" the search stops at the space before "catch", and the word starts
            // one further on. With "try {" at the very start nothing is found, and npos + 1 wraps
            // to 0, which is the right start.
            const std::size_t start = before.find_last_of(" \n}", end) + 1;
            blocks.emplace_back(std::string(before.substr(start, end + 1 - start)), "");
            body_start = i + 1;
        } else if (script[i] == '}' && --depth == 0) {
            // Both outer braces are left out: in "try {ab}" the body starts at 5, the closing
            // brace is at 7, and two characters are copied.
            blocks.back().second = std::string(script.substr(body_start, i - body_start));
        }
    }
    return blocks;
}

TEST(LabelPreviewScript, WordIsClosedAndQuitWhateverFailsAfterItStarts) {
    // The braces in the file names end up inside single-quoted literals, so this also exercises
    // the skipping in top_level_blocks.
    const std::string whole = label_preview_script("C:\\b\\{A}.docx", "C:\\b\\{A}.png");
    // The UTF-8 output line, with a try block of its own, comes before the script's blocks.
    ASSERT_TRUE(whole.starts_with(platform::powershell_utf8_output)) << whole;
    const std::string script = whole.substr(platform::powershell_utf8_output.size());
    const auto blocks = top_level_blocks(script);
    // Must be an ASSERT, because the next lines index three blocks.
    ASSERT_EQ(blocks.size(), 3u) << script;
    const auto& [try_word, try_body] = blocks[0];
    const auto& [catch_word, catch_body] = blocks[1];
    const auto& [finally_word, cleanup] = blocks[2];
    EXPECT_EQ(try_word, "try");
    EXPECT_EQ(catch_word, "catch");
    EXPECT_EQ(finally_word, "finally");
    EXPECT_TRUE(script.ends_with("}\n")) << "nothing may run after the cleanup";
    // Word starts inside the try block and every step after it (copying, saving, exporting) is
    // in there too; none of them closes Word itself, the finally block does it on every way out,
    // including the catch block's exit.
    const std::size_t word_starts = try_body.find("$word = New-Object -ComObject Word.Application");
    ASSERT_NE(word_starts, std::string::npos);
    for (const char* step : {"CopyAsPicture()", "$image.Save(", "ExportAsFixedFormat(", "$bitmap.Save("}) {
        // Compares order alone; that the steps are present at all is covered by
        // RendersTheFirstPageOrFallsBackToAWhitePicture.
        EXPECT_GT(try_body.find(step), word_starts) << step;
    }
    EXPECT_EQ(try_body.find(".Close("), std::string::npos);
    EXPECT_EQ(try_body.find(".Quit("), std::string::npos);
    EXPECT_NE(catch_body.find("exit 1"), std::string::npos);
    // Both variables need a value before the try block: if Word fails to start, the cleanup still
    // compares them with $null.
    EXPECT_LT(script.find("$word = $null"), script.find("try {"));
    EXPECT_LT(script.find("$document = $null"), script.find("try {"));
    // Closing and quitting have a try of their own, so a document that refuses to close does not
    // keep Word from being quit and released.
    for (const char* part : {"if ($null -ne $document) {", "try { $document.Close(0) } catch {}", "if ($null -ne $word) {",
                             "try { $word.Quit() } catch {}",
                             "[void][System.Runtime.InteropServices.Marshal]::ReleaseComObject($word)"}) {
        EXPECT_NE(cleanup.find(part), std::string::npos) << part;
    }
    // The document belongs to the running Word, so it has to be closed while Word is still there.
    EXPECT_LT(cleanup.find("$document.Close(0)"), cleanup.find("$word.Quit()"));
}

TEST(BarkodOnizleCmd, AFolderPreviewsItsDocumentIntoAPictureBesideIt) {
    test::FakePowerShell fake;
    const fs::path folder = fake.work() / "barkod_preview";
    test::write_text(folder / "STK-1_1_1.docx");
    test::write_text(folder / "labels.json", "[]");
    // An upper-case extension is passed over in a folder search, which leaves STK-1_1_1.docx as
    // the one candidate.
    test::write_text(folder / "OLD.DOCX");
    const std::string document = resolved(folder / "STK-1_1_1.docx");
    // Built from the resolved folder, since the picture does not exist yet and resolving it would
    // throw.
    const std::string picture = resolved(folder) + "/STK-1_1_1.png";
    // The fake writes the picture in place of Word, so the existence check below has something to
    // find.
    fake.answer({{"write_file", {{"path", picture}, {"content", "PNG"}}}});

    const lib::Reply reply = preview(folder);
    ASSERT_TRUE(reply.resolved) << reply.value;
    EXPECT_EQ(reply.value, picture);
    EXPECT_TRUE(fs::exists(picture));
    ASSERT_EQ(fake.calls().size(), 1u);
    EXPECT_EQ(fake.calls()[0]["program"], "powershell");
    // The outer parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ(fake.calls()[0]["args"], (json{"-NoProfile", "-Command", label_preview_script(document, picture)}));
}

TEST(BarkodOnizleCmd, ADocumentIsPreviewedWhateverItsExtension) {
    test::FakePowerShell fake;
    // A file named directly skips the folder's extension filter, so "label.DOCX" and even "label"
    // are accepted, and the three names share one picture path.
    for (const char* name : {"label.docx", "label.DOCX", "label"}) {
        test::write_text(fake.work() / "x.png dir" / name);
        const lib::Reply reply = preview(fake.work() / "x.png dir" / name);
        ASSERT_TRUE(reply.resolved) << reply.value;
        EXPECT_EQ(reply.value, resolved(fake.work() / "x.png dir") + "/label.png");
    }
    // The folder "x.png dir" shows up as "x.pdf dir" because fallback_pdf_path rewrites the full
    // path.
    EXPECT_NE(fake.script(0).find("x.pdf dir/label.pdf"), std::string::npos);
}

TEST(BarkodOnizleCmd, Failures) {
    test::FakePowerShell fake;
    const std::string missing = platform::to_text(fake.work() / "yok");
    // The message repeats the path as it was sent; a missing path could not be made canonical.
    EXPECT_EQ(test::rejection(test::invoke("barkod_onizle_cmd", {{"dosya", missing}})), "Bulunamadı: " + missing);
    fs::create_directories(fake.work() / "empty");
    EXPECT_EQ(test::rejection(preview(fake.work() / "empty")), "Klasörde .docx bulunamadı");
    test::write_text(fake.work() / "upper" / "A.DOCX");
    EXPECT_EQ(test::rejection(preview(fake.work() / "upper")), "Klasörde .docx bulunamadı");
    // The refusals so far came before any PowerShell call.
    EXPECT_TRUE(fake.calls().empty());

    test::write_text(fake.work() / "doc" / "A.docx");
    fake.answer({{"stderr", "Word.Application yok\r\n"}, {"stdout", "ignored"}, {"exit_code", 1}});
    // Error output is passed on untrimmed, line ending included, and standard output is dropped.
    // With no error output the message ends after the colon.
    EXPECT_EQ(test::rejection(preview(fake.work() / "doc")), "PNG dönüşümü başarısız: Word.Application yok\r\n");
    fake.answer({{"exit_code", 1}});
    EXPECT_EQ(test::rejection(preview(fake.work() / "doc")), "PNG dönüşümü başarısız: ");
    fake.make_unavailable();
    EXPECT_EQ(test::rejection(preview(fake.work() / "doc")), "PowerShell: No such file or directory");
}

TEST(BarkodOnizleCmd, HostilePathsStayLiterals) {
    test::FakePowerShell fake;
    for (const std::string& text : test::hostile_texts()) {
        const fs::path document = fake.work() / (text + " dir") / (text + ".docx");
        test::write_text(document);
        (void)preview(document);
        const std::string document_path = resolved(document);
        const std::string picture = picture_path_for(document_path);
        // The expected script is built from placeholders, which are then matched with the real
        // values. The picture placeholder must end in ".png", because the builder derives
        // "PICTURE.pdf" from it.
        EXPECT_TRUE(test::values_stay_literal(fake.script(fake.calls().size() - 1),
                                              label_preview_script("DOCUMENT", "PICTURE.png"),
                                              {{"DOCUMENT", document_path},
                                               {"PICTURE.png", picture},
                                               {"PICTURE.pdf", fallback_pdf_path(picture)}}));
    }
}

TEST(BarkodOnizleCmd, ThroughTheCommandLineTool) {
    test::FakePowerShell fake;
    test::write_text(fake.work() / "barkod_preview" / "A_1_1.docx");
    const json args = {{"dosya", platform::to_text(fake.work() / "barkod_preview")}};
    const std::string picture = resolved(fake.work() / "barkod_preview") + "/A_1_1.png";
    fake.answer({{"write_file", {{"path", picture}, {"content", "PNG"}}}});
    EXPECT_EQ(test::invoke_tool("barkod_onizle_cmd", args).value, picture);
    EXPECT_TRUE(fs::exists(picture));
    // Replaces the earlier answer, so the same document now fails; the tool must report the same
    // text as the bridge.
    fake.answer({{"stderr", "Word yok\n"}, {"exit_code", 1}});
    EXPECT_EQ(test::rejection(test::invoke_tool("barkod_onizle_cmd", args)), "PNG dönüşümü başarısız: Word yok\n");
    fake.make_unavailable();
    EXPECT_EQ(test::rejection(test::invoke_tool("barkod_onizle_cmd", args)), "PowerShell: No such file or directory");
}

}  // namespace
}  // namespace varduna::sevk
