/*
 * Runs the slip command on workbooks written into temporary folders, then checks the reply, the
 * files left behind and the printed lines. A shipping list and a product workbook go in; a slip
 * beside the list and a copy in the history folder come out. A later run on the same day reads
 * those copies to skip orders already handled, so the order of runs within a test matters. Further
 * tests cover failures, folders spelled in different ways, taken names and two programs at once,
 * and the last ones call the helper functions directly.
 */
#include "uretim/production_slip.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <latch>
#include <map>
#include <system_error>
#include <thread>
#include <unistd.h>

#include <zip.h>

#include <nlohmann/json.hpp>

#include "fakes/bridge_call.hpp"
#include "lib/bridge.hpp"
#include "platform/local_time.hpp"
#include "platform/workbook.hpp"
#include "slip_fixtures.hpp"
#include "support/working_folder.hpp"
#include "uretim/slip_file.hpp"

namespace varduna::uretim {
namespace {

namespace fs = std::filesystem;
using lib::Json;
using testing::FixtureCell;
using testing::FixtureRows;
using testing::TempFolder;
using testing::write_workbook;

// Every test runs on 14 March 2025 at 14:30:05, whatever the machine's clock says.
class SlipCommand : public ::testing::Test {
protected:
    // The day goes into the slip names and selects the history files, and the time goes into the
    // last-resort name uretim_20250314_143005.xlsx. The override has to be set before the test
    // body runs, or the literal names in the tests would not match.
    void SetUp() override { platform::set_local_now_override(platform::LocalDateTime{{2025, 3, 14}, 14, 30, 5}); }
    // The override does not belong to the fixture object and would not end with it, so it is
    // cleared by hand for whatever runs next in the process.
    void TearDown() override { platform::set_local_now_override(std::nullopt); }

    // Registers the commands on a new bridge and sends one request. Without a history folder the
    // key gecmisDizin is left out altogether, which makes the command use its default folder.
    lib::Reply run(const std::string& list, const std::string& products, std::optional<std::string> history) {
        lib::Bridge bridge;
        lib::register_slip_commands(bridge);
        Json args = {{"kargoDosya", list}, {"urunDosya", products}};
        if (history) args["gecmisDizin"] = *history;
        auto reply = bridge.call(lib::Request{"uretim_fisi_olustur", args});
        // An EXPECT, because the ASSERT macros return void and cannot stand in a function with a
        // result. A missing reply marks the test as failed and the caller gets an empty reply to
        // go on with.
        EXPECT_TRUE(reply.has_value());
        return reply.value_or(lib::Reply{});
    }

    // Returns the error text of a run that should fail. If the run succeeds after all, the test is
    // marked as failed and the value is returned as JSON text, so the caller's comparison shows
    // what came instead.
    std::string rejection(const std::string& list, const std::string& products, std::optional<std::string> history) {
        const lib::Reply reply = run(list, products, std::move(history));
        EXPECT_FALSE(reply.resolved) << reply.value.dump();
        return reply.value.is_string() ? reply.value.get<std::string>() : reply.value.dump();
    }

    // GoogleTest makes a new fixture object for each test, so every test starts with a folder in
    // which no slip name is taken.
    TempFolder folder;
};

// Only TSA01 and TVR18 are defined, so the list's TSA99 and KA05 become the two missing codes. The
// Sunta values 1.25 and 2.5 add up to the 3.75 expected later in the totals row.
const FixtureRows product_rows = {
    {"Ürün Kodu", "Ürün İsmi", "Kulp", "Ayak", "Sunta", "Kapak Adedi"},
    {"TSA01", "Sehpa", "Var", "Krom", 1.25, 2},
    {"TVR18", "Dolap", "-", "-", 2.5, "-"},
};

// "Kargo Kodu" contains "kod", so it is also taken for the stock code; the quantity then comes
// from "Adet".
const FixtureRows list_rows = {
    {"Sıra", "Alıcı", "Ürün Adı", "İlçe", "Kargo Kodu", "Adet"},
    {1, "Ali", "TSA01 Sehpa", "Kadıköy", 12345678901.0, 1},
    {2, "Ayşe", "TSA99 Masa", "Üsküdar", "012345678902", 2},
    {3, "Can", "KA05 Dolap", "Şişli", "TR-77", -3},
    {4, "Deniz", "TVR18 Dolap", "Beşiktaş", FixtureCell(), 5},
};

// Three runs share one history folder. Ali, Ayşe and Can have shipping codes and are skipped from
// the second run on. Deniz has none, and a row without a code in a slip that has a code column
// leaves no key in the history, so that order counts as new again.
TEST_F(SlipCommand, RunningTwiceOnOneListWritesCodedOrdersOnce) {
    const std::string list = folder / "kargo.xlsx";
    const std::string products = folder / "urun_bilgileri.xlsx";
    const std::string history = (folder.path() / "gecmis" / "2025").string();  // does not exist yet
    write_workbook(list, list_rows);
    write_workbook(products, product_rows);

    const lib::Reply first = run(list, products, history);
    ASSERT_TRUE(first.resolved) << first.value.dump();
    // The missing codes come sorted, KA05 before TSA99, although the list names TSA99 first. The
    // count of 4 includes the two orders whose product is missing.
    const Json expected_first = {{"basarili", true},
                                 {"mesaj", "4 siparis islendi, 2 eksik urun kodu"},
                                 {"cikan_dosya", folder / "uretim_20250314.xlsx"},
                                 {"gecmis_dosya", history + "/uretim_20250314.xlsx"},
                                 {"toplam_satir", 4},
                                 {"eksik_kodlar", {"KA05", "TSA99"}}};
    EXPECT_EQ(first.value.dump(), expected_first.dump());  // key order included
    EXPECT_TRUE(fs::is_regular_file(folder / "uretim_20250314.xlsx"));
    EXPECT_TRUE(fs::is_regular_file(history + "/uretim_20250314.xlsx"));

    // The second run finds the first run's history copy: only the order without a code is new.
    const lib::Reply second = run(list, products, history);
    ASSERT_TRUE(second.resolved) << second.value.dump();
    // Both paths end in _1 because the first run took the plain name in each folder. Deniz's TVR18
    // is a known product, so the message has no part about missing codes and the array is empty.
    const Json expected_second = {{"basarili", true},
                                  {"mesaj", "1 siparis islendi, 3 mukerrer atlandi"},
                                  {"cikan_dosya", folder / "uretim_20250314_1.xlsx"},
                                  {"gecmis_dosya", history + "/uretim_20250314_1.xlsx"},
                                  {"toplam_satir", 1},
                                  {"eksik_kodlar", Json::array()}};
    EXPECT_EQ(second.value.dump(), expected_second.dump());
    auto written = platform::Workbook::open(folder / "uretim_20250314_1.xlsx");
    ASSERT_TRUE(written) << written.error();
    const auto cak = written->range("CAK");
    ASSERT_TRUE(cak);
    // The size is asserted before row index 2 is read; a shorter sheet would otherwise be indexed
    // past its end.
    ASSERT_EQ(cak->rows.size(), 3u);  // totals, headings, Deniz
    EXPECT_EQ(cak->rows[2][1], platform::Cell::make_text("Deniz"));

    // A list whose orders all carry today's codes writes nothing.
    const std::string coded = folder / "kargo2.xlsx";
    // Takes the headings and the first three orders, which leaves out Deniz, the one order without
    // a shipping code.
    write_workbook(coded, FixtureRows(list_rows.begin(), list_rows.begin() + 4));
    const lib::Reply third = run(coded, products, history);
    ASSERT_TRUE(third.resolved);
    const Json expected_third = {
        {"basarili", true},
        {"mesaj", "Tüm siparişler mükerrer — 3 siparişin tamamı bugün zaten işlenmiş. Yeni çıktı oluşturulmadı."},
        {"cikan_dosya", ""},
        {"gecmis_dosya", ""},
        {"toplam_satir", 0},
        {"eksik_kodlar", Json::array()}};
    EXPECT_EQ(third.value.dump(), expected_third.dump());
    EXPECT_FALSE(fs::exists(folder / "uretim_20250314_2.xlsx"));
    EXPECT_FALSE(fs::exists(history + "/uretim_20250314_2.xlsx"));
}

// A one-sheet shipping list put together part by part, as programs that keep every digit of a number
// store it; `code_cell` is the cell XML of the shipping code in E2.
void write_list_with_code(const std::string& path, const std::string& code_cell) {
    // This map has to live until zip_close: the sources made below point into its strings without
    // copying them, and libzip reads them only when the archive is closed.
    const std::map<std::string, std::string> parts = {
        {"[Content_Types].xml",
         R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
         R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
         R"(<Default Extension="xml" ContentType="application/xml"/>)"
         R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
         R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
         R"(</Types>)"},
        {"_rels/.rels",
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
         R"(</Relationships>)"},
        {"xl/workbook.xml",
         R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
         R"(<sheets><sheet name="Sayfa1" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
        {"xl/_rels/workbook.xml.rels",
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
         R"(</Relationships>)"},
        {"xl/worksheets/sheet1.xml",
         R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
         R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Alıcı</t></is></c><c r="B1" t="inlineStr"><is><t>Ürün Adı</t></is></c>)"
         R"(<c r="C1" t="inlineStr"><is><t>İlçe</t></is></c><c r="D1" t="inlineStr"><is><t>Adet</t></is></c>)"
         R"(<c r="E1" t="inlineStr"><is><t>Kargo Kodu</t></is></c></row>)"
         R"(<row r="2"><c r="A2" t="inlineStr"><is><t>Ali</t></is></c><c r="B2" t="inlineStr"><is><t>TSA01 Sehpa</t></is></c>)"
         R"(<c r="C2" t="inlineStr"><is><t>Kadıköy</t></is></c><c r="D2"><v>1</v></c>)" +
             code_cell + "</row></sheetData></worksheet>"},
    };
    int error = 0;
    // Creates the archive, or empties a file that already has this name.
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // A failed ASSERT leaves only this function, not the test that called it; the caller would go
    // on with no list file and fail there.
    ASSERT_NE(archive, nullptr) << error;
    for (const auto& [name, content] : parts) {
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        // zip_file_add takes over the source only when it succeeds. After a failure the source
        // still belongs to this code and is freed here; the null case passes through the same call
        // without harm.
        if (source == nullptr || zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            ADD_FAILURE() << name << ": " << zip_strerror(archive);
            // Drops the archive without writing it, since a list with a part missing would be of
            // no use to the test.
            zip_discard(archive);
            return;
        }
    }
    // The file is written at this point. When closing fails, the archive stays open and has to be
    // discarded to release it.
    if (zip_close(archive) != 0) {
        ADD_FAILURE() << zip_strerror(archive);
        zip_discard(archive);
    }
}

TEST_F(SlipCommand, SeventeenDigitShippingCodeIsSkippedOnTheDaysSecondRun) {
    // 12345678901234567 becomes the double 12345678901234568, whose digits the slip must keep for
    // the second run to find the code again.
    const std::string products = folder / "urun_bilgileri.xlsx";
    write_workbook(products, product_rows);
    // The same code once as a number cell and once as text. Both go through a double, so both must
    // come back from the first slip as 12345678901234568 and match on the second run.
    const struct {
        std::string name, code_cell;
    } cases[] = {
        {"number", R"(<c r="E2"><v>12345678901234567</v></c>)"},
        {"text", R"(<c r="E2" t="inlineStr"><is><t>12345678901234567</t></is></c>)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own list folder and history, so slips and keys of the first case
        // cannot affect the second.
        fs::create_directory(folder.path() / c.name);
        const std::string list = folder / (c.name + "/kargo.xlsx");
        const std::string history = folder / (c.name + "/gecmis");
        write_list_with_code(list, c.code_cell);

        const lib::Reply first = run(list, products, history);
        ASSERT_TRUE(first.resolved) << first.value.dump();
        // TSA01 is a known product, so the message ends after the count of orders.
        EXPECT_EQ(first.value["mesaj"], "1 siparis islendi");
        const lib::Reply second = run(list, products, history);
        ASSERT_TRUE(second.resolved) << second.value.dump();
        EXPECT_EQ(second.value["mesaj"],
                  "Tüm siparişler mükerrer — 1 siparişin tamamı bugün zaten işlenmiş. Yeni çıktı oluşturulmadı.");
        EXPECT_FALSE(fs::exists(history + "/uretim_20250314_1.xlsx"));
    }
}

TEST_F(SlipCommand, ProgressLinesInRunOrder) {
    const std::string list = folder / "kargo.xlsx";
    const std::string products = folder / "urun_bilgileri.xlsx";
    const std::string history = folder / "gecmis";
    write_workbook(list, list_rows);
    write_workbook(products, product_rows);
    // This run only fills the history. It happens before the capture starts, so its lines are not
    // part of the compared text.
    ASSERT_TRUE(run(list, products, history).resolved);

    // The second run has history keys: the two filter lines appear between the counts.
    ::testing::internal::CaptureStdout();
    const lib::Reply second = run(list, products, history);
    // Ends the capture before the assertion below, which could otherwise leave the test with
    // standard output still redirected.
    const std::string printed = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(second.resolved) << second.value.dump();
    // The three keys are the codes of Ali, Ayşe and Can, and the one new order is Deniz. The
    // sheets are named in the order they have in the workbook, and the output file is reported
    // before the history copy.
    EXPECT_EQ(printed, "Kargo listesi okunuyor: " + list + "\n" +
                           "  4 siparis (tum)\n"
                           "  Geçmişten 3 işlenmiş kargo kodu okundu\n"
                           "  3 mükerrer atlandı, 1 yeni siparis\n"
                           "Urun bilgileri okunuyor...\n"
                           "  2 urun kodu tanimli\n"
                           "  Sayfa: Lazer\n  Sayfa: Delik\n  Sayfa: Paketleme\n  Sayfa: Aksesuar\n  Sayfa: CAK\n"
                           "\nTamamlandi: " + folder / "uretim_20250314_1.xlsx" + "\n" +
                           "Gecmise kaydedildi: " + history + "/uretim_20250314_1.xlsx\n");
}

// What openpyxl, a reader nobody here wrote, sees in a slip.
Json read_with_openpyxl(const std::string& workbook) {
    const std::string script = std::string(VARDUNA_SOURCE_DIR) + "/tests/platform/workbook_writer_check.py";
    const std::string command = "/usr/bin/python3 '" + script + "' '" + workbook + "'";
    std::string output;
    // If the command cannot be started, the output stays empty and the parse at the end throws,
    // which GoogleTest reports as a failure.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer{};
        while (std::size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
        // pclose waits for the script and returns its exit status, so a script that fails marks
        // the test as failed and its output is shown.
        EXPECT_EQ(pclose(pipe), 0) << output;
    }
    return Json::parse(output);
}

TEST_F(SlipCommand, SlipReadsRightInAnotherReader) {
    const std::string list = folder / "kargo.xlsx";
    const std::string products = folder / "urun_bilgileri.xlsx";
    write_workbook(list, list_rows);
    write_workbook(products, product_rows);
    ASSERT_TRUE(run(list, products, folder / "gecmis").resolved);
    const Json seen = read_with_openpyxl(folder / "uretim_20250314.xlsx");

    EXPECT_EQ(seen["sheets"], (Json{"Lazer", "Delik", "Paketleme", "Aksesuar", "CAK"}));
    // The arrays give the expected widths and also set how many columns the loops below visit on
    // each sheet, from 8 on Paketleme to 15 on CAK.
    const Json expected_widths = {
        {"Lazer", {4, 18, 6, 90, 10, 12, 10, 14, 10}},
        {"Delik", {4, 18, 6, 90, 10, 12, 11, 14, 10}},
        {"Paketleme", {4, 18, 6, 90, 10, 12, 14, 10}},
        {"Aksesuar", {4, 18, 6, 90, 10, 15, 10, 14, 10}},
        {"CAK", {4, 18, 6, 90, 10, 10, 10, 8, 12, 10, 12, 10, 12, 14, 10}},
    };
    // Fifteen letters, just enough for the columns of CAK, the widest sheet. A wider sheet needs
    // more letters here, or the index runs past the text.
    const std::string letters = "ABCDEFGHIJKLMNO";
    for (const auto& [sheet, widths] : expected_widths.items()) {
        const Json& cells = seen["cells"][sheet];
        const bool cak = sheet == "CAK";
        // CAK has a totals row above its headings, so each row number below is one higher there
        // than on the station sheets.
        const std::string heading_row = cak ? "2" : "1";
        // The first cell that scrolls. The rows above it stay in view: rows 1 and 2 on the station
        // sheets, rows 1 to 3 on CAK.
        EXPECT_EQ(seen["freeze"][sheet], cak ? "A4" : "A3") << sheet;
        for (std::size_t c = 0; c < widths.size(); ++c) {
            const std::string column(1, letters[c]);
            // openpyxl reports the width Excel stores: ours plus the cell padding.
            EXPECT_NEAR(seen["widths"][sheet][column].get<double>(), widths[c].get<double>(), 0.72) << sheet << column;
            const Json& heading = cells[column + heading_row];
            EXPECT_TRUE(heading["bold"].get<bool>()) << sheet << column;
            EXPECT_EQ(heading["fill"], "F9CB9C") << sheet << column;
            EXPECT_EQ(heading["font"], "Calibri");
            EXPECT_EQ(heading["all_borders"], (Json{"thin", "thin", "thin", "thin"})) << sheet << column;
            // Row of Ayşe (quantity 2): highlighted on the station sheets only.
            const std::string ayse_row = cak ? "4" : "3";
            const Json& ayse = cells[column + ayse_row];
            // An empty Json is null, which stands for a cell without a fill.
            EXPECT_EQ(ayse["fill"], cak ? Json() : Json("FFF2CC")) << sheet << column;
            EXPECT_EQ(ayse["all_borders"], (Json{"thin", "thin", "thin", "thin"})) << sheet << column;
            EXPECT_FALSE(ayse["bold"].get<bool>());
            const Json& ali = cells[column + (cak ? "3" : "2")];
            EXPECT_EQ(ali["fill"], Json()) << sheet << column;
            const Json& can = cells[column + (cak ? "5" : "4")];  // a negative quantity
            EXPECT_EQ(can["fill"], Json()) << sheet << column;
        }
        EXPECT_EQ(cells["A" + heading_row]["value"], "Sıra");
        EXPECT_EQ(cells["A2"]["size"], cak ? 11.0 : 9.0);  // CAK row 2 is its heading row
        const std::string first_order = cak ? "3" : "2";
        EXPECT_EQ(cells["A" + first_order]["value"], "1");  // the sequence stays text
        EXPECT_EQ(cells["A" + first_order]["type"], "s");
        EXPECT_EQ(cells["C" + first_order]["size"], 6.0);
        EXPECT_EQ(cells["A" + first_order]["align"], "center");
        // The shipping code stands in the last column but one. Lazer has 9 columns, so index 7
        // gives H; CAK has 15, so index 13 gives N.
        const std::string code_column(1, letters[widths.size() - 2]);
        // A code made of digits is stored as a number, while TR-77 below stays text.
        EXPECT_EQ(cells[code_column + first_order]["value"], 12345678901);
        EXPECT_EQ(cells[code_column + first_order]["type"], "n");
        EXPECT_EQ(cells[code_column + (cak ? "5" : "4")]["value"], "TR-77");
    }
    const Json& cak = seen["cells"]["CAK"];
    EXPECT_EQ(cak["F1"]["value"], 3.75);  // Sunta 1.25 + 2.5; the missing products' "???" left out
    EXPECT_EQ(cak["F1"]["fill"], "FCE4D6");
    EXPECT_TRUE(cak["F1"]["bold"].get<bool>());
    EXPECT_EQ(cak["A1"]["fill"], "FCE4D6");
    EXPECT_EQ(cak["I1"]["value"], 0);  // every package count is "-"
    EXPECT_EQ(seen["cells"]["Delik"]["G4"]["value"], 4);  // KA05, missing, still has four doors
    EXPECT_EQ(seen["cells"]["Delik"]["G5"]["value"], 5);  // TVR18 by its model code
    // TSA01 takes the 2 from its row in the product workbook, and the cell stays a number.
    EXPECT_EQ(seen["cells"]["Delik"]["G2"]["value"], 2);
    EXPECT_EQ(seen["cells"]["Delik"]["G2"]["type"], "n");
}

// Fills every slip name of 14 March 2025 (at 14:30:05) in the folder with an empty file.
void take_every_slip_name(const fs::path& folder) {
    // Takes 1001 names in all: the plain one, _1 to _999, and the one with the time. The last has
    // to agree with the clock set by the fixture, or the command would still find a free name.
    // Opening a stream is enough to create its file.
    std::ofstream(folder / "uretim_20250314.xlsx").flush();
    for (int n = 1; n <= 999; ++n) std::ofstream(folder / ("uretim_20250314_" + std::to_string(n) + ".xlsx")).flush();
    std::ofstream(folder / "uretim_20250314_143005.xlsx").flush();
}

TEST_F(SlipCommand, FailuresAreTheMessagesAndLeaveNothingHalfWritten) {
    const std::string list = folder / "kargo.xlsx";
    const std::string products = folder / "urun_bilgileri.xlsx";
    const std::string history = folder / "gecmis";
    write_workbook(products, product_rows);

    // Both files are missing, and the message is about the products: they are checked before the
    // list is opened.
    EXPECT_EQ(rejection(folder / "yok.xlsx", folder / "yok_urun.xlsx", history),
              "urun_bilgileri.xlsx bulunamadi!\nSecilen konum: " + folder / "yok_urun.xlsx");

    const std::string missing_list = rejection(folder / "yok.xlsx", products, history);
    EXPECT_TRUE(missing_list.starts_with("Kargo listesi okunamadi.\nDosya: " + folder / "yok.xlsx" +
                                         "\nDetay: Kargo dosyasi acilamadi: "))
        << missing_list;

    // A list with headings and no rows can be read, but it is rejected for having no orders.
    write_workbook(list, {{"Alıcı", "Ürün Adı", "İlçe"}});
    EXPECT_EQ(rejection(list, products, history), "Kargo listesinde siparis bulunamadi.\nDosya: " + list);

    write_workbook(list, list_rows);
    const std::string broken_products = folder / "bozuk.xlsx";
    { std::ofstream(broken_products) << "not a workbook"; }
    const std::string bad_products = rejection(list, broken_products, history);
    EXPECT_TRUE(bad_products.starts_with("Urun bilgileri okunamadi.\nDosya: " + broken_products +
                                         "\nDetay: urun_bilgileri.xlsx acilamadi: "))
        << bad_products;

    // A temporary folder that the environment names but that is missing: a message, no exception.
    {
        const char* saved = std::getenv("TMPDIR");
        // Copied into a string at once, because the pointer from getenv may no longer be valid
        // after setenv changes the variable.
        const std::optional<std::string> previous = saved ? std::optional<std::string>(saved) : std::nullopt;
        ::setenv("TMPDIR", (folder.path() / "yok-tmp").c_str(), 1);
        const std::string no_temporary = rejection(list, products, history);
        // Put back straight after the run, so that the rest of the test works with the usual
        // temporary folder again. A variable that was not set before is removed, not set to empty.
        if (previous) ::setenv("TMPDIR", previous->c_str(), 1); else ::unsetenv("TMPDIR");
        EXPECT_EQ(no_temporary, "Calisma kitabi olusturulamadi.\nKargo dosyasi: " + list + "\nUrun bilgileri: " +
                                    products +
                                    "\nDetay: cannot create the workbook: the temporary folder cannot be used: " +
                                    std::generic_category().message(ENOENT));
        EXPECT_FALSE(fs::exists(folder / "uretim_20250314.xlsx"));
    }

    // A file standing where the history folder should be.
    { std::ofstream(folder / "dosya") << "x"; }
    // The path leads through a regular file, so no folder can be created there, whatever rights
    // the user has.
    const std::string blocked = (folder.path() / "dosya" / "gecmis").string();
    const std::string no_history = rejection(list, products, blocked);
    EXPECT_TRUE(no_history.starts_with("Gecmis klasoru olusturulamadi.\nKlasor: " + blocked + "\nDetay: "))
        << no_history;
    // The history folder is prepared before the output is written, so a failure there leaves no
    // slip beside the list.
    EXPECT_FALSE(fs::exists(folder / "uretim_20250314.xlsx"));

    // Every name of the day taken in the output folder: the output file cannot be made.
    take_every_slip_name(folder.path());
    // With the numbered names used up, the command falls back to the name with the time. That one
    // is taken too, so the run fails and the message names this last path.
    const std::string no_output = rejection(list, products, history);
    EXPECT_TRUE(no_output.starts_with("Dosya kaydedilemedi.\nDosya: " + folder / "uretim_20250314_143005.xlsx" +
                                      "\nDetay: "))
        << no_output;
    EXPECT_TRUE(no_output.ends_with("\nNot: Dosya Excel'de aciksa kapatip tekrar deneyin."));
    EXPECT_TRUE(fs::is_directory(history));
    EXPECT_TRUE(fs::is_empty(history));  // no history copy without the output file
    EXPECT_EQ(fs::file_size(folder / "uretim_20250314_143005.xlsx"), 0u);  // nothing overwritten

    // A list in a folder of its own has free names beside it, so here only the history copy fails.
    // The history folder was empty until now and is filled just before the run.
    const std::string other_list = (folder.path() / "liste" / "kargo.xlsx").string();
    fs::create_directory(folder.path() / "liste");
    write_workbook(other_list, list_rows);
    take_every_slip_name(history);
    const std::string no_copy = rejection(other_list, products, history);
    // Compared only up to the detail, whose wording is left open; the note after it is checked
    // separately.
    EXPECT_EQ(no_copy.substr(0, no_copy.find("\nDetay: ")),
              "Gecmis dosya kaydedilemedi.\nDosya: " + history + "/uretim_20250314_143005.xlsx");
    EXPECT_TRUE(no_copy.ends_with("\nNot: Dosya Excel'de aciksa kapatip tekrar deneyin."));
    EXPECT_TRUE(platform::Workbook::open(folder.path() / "liste" / "uretim_20250314.xlsx"));  // the output file stays
    for (const fs::path& checked : {folder.path(), fs::path(history), folder.path() / "liste"})
        for (const auto& entry : fs::directory_iterator(checked))
            EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();  // no temporary left
}

TEST_F(SlipCommand, SameFolderForOutputAndHistoryNamesOneFileTwice) {
    const std::string list = folder / "kargo.xlsx";
    const std::string products = folder / "urun_bilgileri.xlsx";
    write_workbook(list, list_rows);
    write_workbook(products, product_rows);
    // The list's own folder is given as the history folder, so output and copy would be the same
    // file.
    const lib::Reply reply = run(list, products, folder.path().string());
    ASSERT_TRUE(reply.resolved);
    EXPECT_EQ(reply.value["cikan_dosya"], folder / "uretim_20250314.xlsx");
    EXPECT_EQ(reply.value["gecmis_dosya"], folder / "uretim_20250314.xlsx");
    EXPECT_TRUE(platform::Workbook::open(folder / "uretim_20250314.xlsx").has_value());
    EXPECT_FALSE(fs::exists(folder.path() / "uretim_20250314_1.xlsx"));  // written once
}

// The history folder is the list's folder written another way: still one file, named twice in the
// reply, and the report over the folder counts its orders once.
TEST_F(SlipCommand, SameFolderWrittenAnotherWayIsStillOneFile) {
    struct Case {
        const char* spelling;
        bool bare_list;  // the list named without folder, from the list's folder
        // A plain function pointer is enough, since the lambdas in the table capture nothing. Each
        // one builds its spelling from the real folder or from the link to it.
        std::string (*history)(const fs::path& folder, const fs::path& link_to_folder);
    };
    const Case cases[] = {
        {"link to the folder", false, [](const fs::path&, const fs::path& link) { return link.string(); }},
        {"x/.", false, [](const fs::path& folder, const fs::path&) { return (folder / ".").string(); }},
        {"x/../x", false,
         [](const fs::path& folder, const fs::path&) { return (folder / ".." / folder.filename()).string(); }},
        {"doubled separators", false,
         [](const fs::path& folder, const fs::path&) {
             // Every separator is doubled, so /tmp/x becomes //tmp//x, which Linux resolves to the
             // same folder.
             std::string text;
             for (char c : folder.string()) text += c == '/' ? std::string("//") : std::string(1, c);
             return text;
         }},
        {"relative history, absolute list", false,
         [](const fs::path& folder, const fs::path&) { return folder.filename().string(); }},
        {"bare list, absolute history", true, [](const fs::path& folder, const fs::path&) { return folder.string(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spelling);
        // The link is kept in a second temporary folder, so it does not turn up when the first one
        // is listed and reported on.
        const TempFolder here, elsewhere;
        const fs::path& folder = here.path();
        const fs::path link = elsewhere.path() / "baglanti";
        fs::create_directory_symlink(folder, link);
        write_workbook(here / "kargo.xlsx", list_rows);
        write_workbook(here / "urun_bilgileri.xlsx", product_rows);
        const std::string history = c.history(folder, link);

        // Declared outside the block so that the working folder is set back before any assertion
        // can leave the test.
        lib::Reply reply;
        {
            // Relative texts are read from the list's folder or from the folder above it.
            const test_support::WorkingFolder working(c.bare_list ? folder : folder.parent_path());
            reply = run(c.bare_list ? "kargo.xlsx" : here / "kargo.xlsx", here / "urun_bilgileri.xlsx", history);
        }
        ASSERT_TRUE(reply.resolved) << reply.value.dump();
        // The reply follows the spelling of the list, not that of the history folder: a bare list
        // name gives a bare slip name, and both keys carry the same text.
        const std::string expected = c.bare_list ? "uretim_20250314.xlsx" : here / "uretim_20250314.xlsx";
        EXPECT_EQ(reply.value["cikan_dosya"], expected);
        EXPECT_EQ(reply.value["gecmis_dosya"], expected);
        std::vector<std::string> slips;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().starts_with("uretim_")) slips.push_back(entry.path().filename());
        std::ranges::sort(slips);
        EXPECT_EQ(slips, std::vector<std::string>{"uretim_20250314.xlsx"});

        // Reads the folder back through the report command. A second copy of the slip would show
        // here as two files and eight orders.
        const lib::Reply report = varduna::test::invoke("uretim_raporu_oku_klasor", {{"kaynakKlasor", folder.string()}});
        ASSERT_TRUE(report.resolved) << report.value.dump();
        EXPECT_EQ(report.value["toplamDosya"], 1);
        EXPECT_EQ(report.value["periodlar"][0]["toplamSiparis"], 4);  // the day's orders, once
    }
}

// A link named like today's slip counts as taken even when it leads nowhere: the slip takes the
// next name and nothing is written through the link.
TEST_F(SlipCommand, LinkThatLeadsNowhereIsATakenName) {
    const std::string list = folder / "kargo.xlsx";
    const std::string products = folder / "urun_bilgileri.xlsx";
    const fs::path history = folder.path() / "gecmis";
    write_workbook(list, list_rows);
    write_workbook(products, product_rows);
    fs::create_directories(history);
    // The target folder exists while the targets themselves do not, so writing through either link
    // would succeed and leave a file here. The check for an empty folder below relies on this.
    fs::create_directories(folder.path() / "hedef");
    fs::create_symlink(folder.path() / "hedef" / "cikti.xlsx", folder.path() / "uretim_20250314.xlsx");
    fs::create_symlink(folder.path() / "hedef" / "gecmis.xlsx", history / "uretim_20250314.xlsx");

    const lib::Reply reply = run(list, products, history.string());
    ASSERT_TRUE(reply.resolved) << reply.value.dump();
    EXPECT_EQ(reply.value["cikan_dosya"], folder / "uretim_20250314_1.xlsx");
    EXPECT_EQ(reply.value["gecmis_dosya"], (history / "uretim_20250314_1.xlsx").string());
    EXPECT_TRUE(fs::is_empty(folder.path() / "hedef"));
    EXPECT_TRUE(platform::Workbook::open(history / "uretim_20250314_1.xlsx"));
}

// Two programs making slips at the same moment from one list folder into one history folder: each
// run gets files of its own, complete, and its reply names them.
TEST_F(SlipCommand, TwoProgramsAtOnceKeepTheirOwnFiles) {
    // Whether the two runs collide depends on timing, so the race is repeated, each time in a new
    // folder where the plain name is free again.
    for (int round = 0; round < 20; ++round) {
        TempFolder shared;
        const std::string products = shared / "urun_bilgileri.xlsx";
        write_workbook(products, product_rows);
        struct Run {
            // Differs between the runs and is looked up in the written slips, which shows whose
            // orders a file holds.
            std::string receiver;
            std::string list;
            lib::Reply reply;
        };
        // The lists get the codes K-0 and K-1. With equal codes, the run that came second could
        // skip its only order as a duplicate and write no file.
        std::array<Run, 2> runs{Run{"Ali", shared / "a.xlsx", {}}, Run{"Veli", shared / "b.xlsx", {}}};
        for (std::size_t i = 0; i < runs.size(); ++i)
            write_workbook(runs[i].list, {list_rows[0], {1, runs[i].receiver, "TSA01 Sehpa", "Kadıköy",
                                                         "K-" + std::to_string(i), 1}});
        {
            // Holds each thread until both have arrived, so that the two runs start as close
            // together as possible. It is declared before the threads, so they are joined before
            // it is destroyed. The end of this block is that join, and only then are the replies
            // read.
            std::latch start(2);
            std::array<std::jthread, 2> threads;
            for (std::size_t i = 0; i < runs.size(); ++i)
                threads[i] = std::jthread([&, i] {
                    start.arrive_and_wait();
                    // Each thread fills the reply of its own run, so the two never write to the
                    // same object.
                    runs[i].reply = varduna::test::invoke_tool("uretim_fisi_olustur", {{"kargoDosya", runs[i].list},
                                                                              {"urunDosya", products},
                                                                              {"gecmisDizin", shared / "gecmis"}});
                });
        }
        for (const Run& r : runs) {
            ASSERT_TRUE(r.reply.resolved) << r.reply.value.dump();
            for (const char* key : {"cikan_dosya", "gecmis_dosya"}) {
                const std::string path = r.reply.value[key].get<std::string>();
                auto written = platform::Workbook::open(path);
                ASSERT_TRUE(written) << "round " << round << ": " << path << ": " << written.error();
                const auto cak = written->range("CAK");
                // Totals, headings and exactly one order: a slip that was cut short or mixed with
                // the other run's orders would have another size.
                ASSERT_TRUE(cak && cak->rows.size() == 3u) << path;
                EXPECT_EQ(cak->rows[2][1], platform::Cell::make_text(r.receiver)) << "round " << round << ": " << path;
            }
        }
        EXPECT_NE(runs[0].reply.value["cikan_dosya"], runs[1].reply.value["cikan_dosya"]) << "round " << round;
        EXPECT_NE(runs[0].reply.value["gecmis_dosya"], runs[1].reply.value["gecmis_dosya"]) << "round " << round;
        // A mismatch from an EXPECT does not stop the loop by itself; this ends it, so that later
        // rounds do not bury the first failure.
        if (::testing::Test::HasFailure()) break;
    }
}

TEST_F(SlipCommand, BareListNameWritesIntoTheWorkingFolderAndTheDefaultHistory) {
    const fs::path before = fs::current_path();
    // Bare names are resolved against the working folder, so the files written next land in the
    // temporary folder.
    fs::current_path(folder.path());
    write_workbook("kargo.xlsx", list_rows);
    write_workbook("urun_bilgileri.xlsx", product_rows);
    const lib::Reply reply = run("kargo.xlsx", "urun_bilgileri.xlsx", std::nullopt);
    // Set back before the first assertion, which could otherwise leave the process in a folder
    // that is about to be removed.
    fs::current_path(before);
    ASSERT_TRUE(reply.resolved) << reply.value.dump();
    EXPECT_EQ(reply.value["cikan_dosya"], "uretim_20250314.xlsx");
    EXPECT_EQ(reply.value["gecmis_dosya"], std::string(default_history_folder) + "/uretim_20250314.xlsx");
    EXPECT_TRUE(fs::is_regular_file(folder.path() / "uretim_20250314.xlsx"));
}

TEST_F(SlipCommand, NextSlipPathTakesTheFirstFreeNameOfTheDay) {
    // Creates a small file with the given name, which is enough for the name to count as taken.
    const auto touch = [&](const std::string& name) { std::ofstream(folder / name) << "x"; };
    EXPECT_EQ(next_slip_path(folder.path().string(), "20250314"), folder / "uretim_20250314.xlsx");
    touch("uretim_20250314.xlsx");
    EXPECT_EQ(next_slip_path(folder.path().string(), "20250314"), folder / "uretim_20250314_1.xlsx");
    // Leaves a gap: _2 is taken and _1 is free, and _1 is still the answer. The search takes the
    // lowest free number, not the one after the highest.
    touch("uretim_20250314_2.xlsx");
    EXPECT_EQ(next_slip_path(folder.path().string(), "20250314"), folder / "uretim_20250314_1.xlsx");
    fs::create_directory(folder.path() / "uretim_20250314_1.xlsx");  // a folder counts as taken
    EXPECT_EQ(next_slip_path(folder.path().string(), "20250314"), folder / "uretim_20250314_3.xlsx");
    // Together with the plain name, the folder _1 and the file _2, this uses up all numbers to
    // 999, and only the name with the time is left.
    for (int n = 3; n <= 999; ++n) touch("uretim_20250314_" + std::to_string(n) + ".xlsx");
    EXPECT_EQ(next_slip_path(folder.path().string(), "20250314"), folder / "uretim_20250314_143005.xlsx");
    // An empty folder text gives a bare name with no separator in front; a leading slash would
    // point to the root folder.
    EXPECT_EQ(next_slip_path("", "20250315"), "uretim_20250315.xlsx");
}

TEST(OutputFolder, IsTheListsFolderAsText) {
    // A bare file name gives an empty text, which next_slip_path turns into a bare slip name. An
    // empty path and the root alone give a dot. A separator at the end is dropped before the last
    // part is cut off, so "sevk/alt/" gives "sevk".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/srv/sevk/kargo.xlsx", "/srv/sevk"}, {"kargo.xlsx", ""},         {"", "."},
        {"/", "."},                            {"/kargo.xlsx", "/"},       {"sevk//kargo.xlsx", "sevk"},
        {"sevk/alt/", "sevk"},                 {"./kargo.xlsx", "."},
    };
    for (const auto& [path, folder] : cases) EXPECT_EQ(output_folder_of(path), folder) << path;
}

TEST(HistoryScan, ReadsTodaysSlipsOnlyAndTheirCodesOrReceivers) {
    TempFolder folder;
    const auto sheet = [](FixtureRows rows) { return std::vector<testing::FixtureSheet>{{"Lazer", std::move(rows)}}; };
    // With a code column, the keys are the normalised codes: "000555" gives 555 and 1e20 gives its
    // 21 digits. The row of C has no code and adds nothing, not even a key from the receiver.
    write_workbook(folder / "uretim_20250314.xlsx",
                   sheet({{"Sıra", "Alıcı", "Kargo Kodu"}, {"1", "A", 12345678901.0}, {"2", "B", "000555"},
                          {"3", "C"}, {"4", "D", 1e20}}));
    // "Takip No" is accepted as the code heading too, and the spaces around TR5 are trimmed.
    write_workbook(folder / "uretim_20250314_3.xlsx", sheet({{"x", "Takip No"}, {"1", " TR5 "}}));
    write_workbook(folder / "uretim_20250314_4.xlsx", sheet({{"KARGO"}, {"K-1"}}));
    // This slip of the day before and the next two, with capitals in the extension or the prefix,
    // must be passed over: 999, 888 and 777 are not among the expected keys.
    write_workbook(folder / "uretim_20250313.xlsx", sheet({{"Kargo Kodu"}, {"999"}}));
    write_workbook(folder / "uretim_20250314.XLSX", sheet({{"Kargo Kodu"}, {"888"}}));
    write_workbook(folder / "URETIM_20250314.xlsx", sheet({{"Kargo Kodu"}, {"777"}}));
    // Without a code column, the key is receiver, product and district in capitals, joined by
    // bars. " ali " is trimmed and becomes ALI with a plain I. A row without a receiver is
    // skipped, and Veli's missing district leaves the key ending in a bar.
    write_workbook(folder / "uretim_20250314_x.xlsx",
                   sheet({{"Alıcı", "Ürün Açıklaması", "ilçe"}, {" ali ", "tsa01 sehpa", "Kadıköy"},
                          {"", "Boş alıcı", "X"}, {"Veli", "TVR18"}}));
    // Adds no key. It differs from the slip above in the heading İlçe, whose capital lowercases to
    // an i followed by a combining dot and so is not the same text as ilçe.
    write_workbook(folder / "uretim_20250314_y.xlsx",
                   sheet({{"Alıcı", "Ürün Açıklaması", "İlçe"}, {"Can", "KA05", "Şişli"}}));
    { std::ofstream(folder / "uretim_20250314_z.xlsx") << "not a workbook"; }
    // A folder named like a slip is passed over, as is the unreadable file before it; neither
    // stops the scan.
    fs::create_directory(folder.path() / "uretim_20250314_d.xlsx");

    const ProcessedKeys keys = scan_history(folder.path().string(), "20250314");
    EXPECT_EQ(keys, (ProcessedKeys{"12345678901", "555", "100000000000000000000", "TR5", "K-1",
                                   "ALI|TSA01 SEHPA|KADIKÖY", "VELI|TVR18|"}));
    // A history folder that does not exist gives no keys, as on a first run.
    EXPECT_TRUE(scan_history(folder / "yok", "20250314").empty());

    ShippingOrder coded;
    // The order's code is normalised before the lookup, so the leading zero does not hide the
    // 12345678901 read from the slip.
    coded.shipping_code = "012345678901";
    EXPECT_FALSE(is_new_order(keys, coded));
    coded.shipping_code = "12345678909";
    EXPECT_TRUE(is_new_order(keys, coded));
    // An order without a code is looked up by receiver, product and district, whatever their case.
    // All three have to match: another district alone makes the order new.
    ShippingOrder uncoded;
    uncoded.receiver = "Ali";
    uncoded.product_text = "TSA01 Sehpa";
    uncoded.district = "kadıköy";
    EXPECT_FALSE(is_new_order(keys, uncoded));
    uncoded.district = "Moda";
    EXPECT_TRUE(is_new_order(keys, uncoded));
}

TEST(LowercaseRowTexts, UsesTheReadersOwnTextsUntrimmed) {
    // These texts differ from those of cell_text: the double 12345678901234567890 gives its
    // shortest digits filled with zeros, 12345678901234567000, where cell_text gives
    // 12345678901234567168. The outer spaces stay, and the capital İ becomes two code points, i
    // and U+0307.
    const platform::Row row = {platform::Cell::make_text(" Kargo KODU "), platform::Cell::make_decimal(1e20),
                               platform::Cell::make_decimal(12345678901234567890.0),
                               platform::Cell::make_integer(-7), platform::Cell::make_boolean(true),
                               platform::Cell::make_error(platform::CellError::na), platform::Cell::make_empty(),
                               platform::Cell::make_text("İLÇE")};
    EXPECT_EQ(lowercase_row_texts(row),
              (std::vector<std::string>{" kargo kodu ", "100000000000000000000", "12345678901234567000", "-7", "true",
                                        "#n/a", "", "i\u0307lçe"}));
}

}  // namespace
}  // namespace varduna::uretim
