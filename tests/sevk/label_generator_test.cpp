/*
 * Runs the barcode label generator end to end: a test writes a small workbook, calls
 * write_barcode_labels, and reads back the reply, the .docx files and labels.json. The first tests
 * pin what a run builds on: parsing counts, choosing columns and taking texts from cells. Many
 * later ones concern refusal: a run is planned before its folder is emptied, so a row, label or
 * run past a bound must leave the folder as it was, which folder_contents shows by comparison.
 * Where space or memory decides, a query argument and an allocation budget stand in for the
 * machine's own limits.
 */
#include "sevk/label_document_generator.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <zip.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <sstream>

#include "allocation_budget.hpp"
#include "sevk/label_document.hpp"
#include "sevk/label_record.hpp"
#include "sevk/shipment_workbook.hpp"
#include "shipment_test_support.hpp"

namespace varduna::sevk {
namespace {

using platform::Cell;
using platform::CellError;
using test::bytes_allocated_within;
using test::FixtureCell;
using test::FixtureRow;
using test::FixtureSheet;
using test::TempFolder;

// Lists direct entries only, without going into subfolders. The set takes away the iterator's
// unspecified order, so results compare with a literal.
std::set<std::string> folder_names(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// Every file under the folder with its contents, to tell that a run left it exactly as it was.
std::map<std::string, std::string> folder_contents(const std::filesystem::path& folder) {
    // Keys are paths relative to the folder, so the same tree gives the same map wherever the
    // temporary folder lies. A subfolder is kept with an empty text, so that its loss shows too.
    std::map<std::string, std::string> contents;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        contents[entry.path().lexically_relative(folder).string()] = entry.is_regular_file() ? test::read_text(entry) : "";
    return contents;
}

std::string repeated(std::string_view text, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += text;
    return out;
}

std::vector<LabelRecord> read_records(const std::filesystem::path& folder) {
    // The parser throws on malformed JSON and get throws on a missing field, so a broken
    // labels.json fails the test here instead of giving fewer records.
    return nlohmann::ordered_json::parse(test::read_text(folder / "labels.json")).get<std::vector<LabelRecord>>();
}

// Gives the main document part of a .docx, which is a zip archive. An archive that does not open
// gives an empty text, so a search for a label value then fails in the calling test.
std::string document_of(const std::filesystem::path& docx) {
    int error = 0;
    zip_t* archive = zip_open(docx.string().c_str(), ZIP_RDONLY, &error);
    if (archive == nullptr) return {};
    zip_stat_t stat;
    zip_stat(archive, "word/document.xml", 0, &stat);
    // The buffer has the uncompressed size from the archive's directory, so one read can take the
    // whole part.
    std::string data(stat.size, '\0');
    zip_file_t* file = zip_fopen(archive, "word/document.xml", 0);
    zip_fread(file, data.data(), stat.size);
    zip_fclose(file);
    // Discarding closes the archive without writing anything back, which is enough after reading.
    zip_discard(archive);
    return data;
}

// A label sheet with the shipment workbook's headings in the columns the tests name.
const FixtureRow label_headings = {std::string("SN"),   std::string("EAN CODE"), std::string("CODE"),
                                   std::string("NAME"), std::string("ÜRETİCİ STOK KODU"),
                                   std::string("QUANTITY / Miktar"), std::string("PAKET SAYISI")};

// Code and name are fixed because few tests depend on them. Quantity and package count are
// FixtureCell, so a case can pass a number, a text or an empty cell. The order must match
// label_headings.
FixtureRow label_row(std::string sn, std::string ean, std::string stok, FixtureCell quantity, FixtureCell paket) {
    return {std::move(sn), std::move(ean), std::string("C1"), std::string("Sehpa"), std::move(stok),
            std::move(quantity), std::move(paket)};
}

// The paths of one run. The temporary folder must be declared first, since members are initialised
// in order and both paths are built from it. The output folder is not created here, so a test can
// leave it missing or fill it beforehand.
struct LabelRun {
    TempFolder temp;
    std::string workbook = temp / "sevk.xlsx";
    std::string out = temp / "barkod_cikti";
    std::filesystem::path out_path() const { return out; }
    // Writes the workbook anew on each call but leaves the output folder alone, so a test can
    // prepare old contents before it and compare them after.
    std::expected<std::string, std::string> run(const std::vector<FixtureSheet>& sheets, bool test = false) {
        test::write_fixture_workbook(workbook, sheets);
        return write_barcode_labels(workbook, out, test);
    }
};

TEST(ParseLabelCount, RoundsClampsAndTakesCommaAsPoint) {
    const struct {
        std::string_view text;
        std::uint32_t count;
    } cases[] = {
        {"", 1},          {"abc", 1},   {"0", 1},         {"-3", 1},         {"-2", 1},
        {"1", 1},         {" 3 ", 3},   {"2.5", 3},       {"2,5", 3},        {"1.49", 1},
        {"1.000", 1},     {"1,000", 1}, {"nan", 1},       {"inf", 4294967295u}, {"1e12", 4294967295u},
        {"4294967295", 4294967295u},    {"1 000", 1},     {"+2", 2},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_label_count(c.text), c.count) << '"' << c.text << '"';
}

// Headings and aliases are compared without regard to case or outer spaces. A heading equal to an
// alias wins over one that merely contains it: otherwise "CODE" would take "EAN CODE" at index 3
// of the shipment headings instead of index 4.
TEST(FindLabelColumn, AliasOrderThenExactThenContaining) {
    const std::vector<std::string> shipment = {"", "SN", "BRAND", "EAN CODE", "CODE", "NAME", "COLOR", "DESCRIPTION",
                                               "QUANTITY / Miktar", "UNIT", "PRICE", "CURRENCY", "FEATURES", "IMAGE",
                                               "ÜRETİCİ BARKOD NO", "ÜRETİCİ STOK KODU", "PAKET SAYISI"};
    const struct {
        std::vector<std::string> headers;
        std::vector<std::string_view> aliases;
        // Zero-based index into the headers; nullopt when no alias fits, which is not the same as
        // index 0.
        std::optional<std::size_t> found;
    } cases[] = {
        {shipment, {"CODE"}, 4},                 // exact beats the earlier "EAN CODE"
        {shipment, {"EAN CODE"}, 3},
        {shipment, {"ÜRETİCİ STOK KODU", "URETICI STOK KODU"}, 15},
        {{"a", "Code"}, {"CODE"}, 1},
        {{"EAN CODE", "x"}, {"CODE"}, 0},         // no exact "code": the first containing one
        {{"adet", "Miktar"}, {"QUANTITY", "MIKTAR", "ADET"}, 1},  // earlier alias wins
        {{"MİKTAR"}, {"MIKTAR"}, std::nullopt},   // dotted capital I does not fold to plain i
        {{"MİKTAR"}, {"MİKTAR"}, 0},
        {{"  sn  "}, {"SN"}, 0},
        {{"snapshot"}, {"SN"}, 0},
        {{"x", "y"}, {"SN"}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto found = find_label_column(c.headers, c.aliases);
        // The first alias names the case in a failure message.
        EXPECT_EQ(found, c.found) << c.aliases.front();
    }
}

// Numbers and texts give a label text; booleans, dates, durations, errors and empty cells give an
// empty one. An EAN stored as a decimal must come out as plain digits, without exponent or ".0".
// Texts keep their outer spaces at this stage.
TEST(LabelCellText, NumbersAndTextsOnly) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        Cell cell;
        std::string text;
    } cases[] = {
        {Cell::make_integer(42), "42"},
        {Cell::make_decimal(8690000000017.0), "8690000000017"},
        {Cell::make_decimal(-0.0), "-0"},
        {Cell::make_decimal(12.5), "12.5"},
        {Cell::make_decimal(inf), "inf"},
        {Cell::make_decimal(nan), "NaN"},
        {Cell::make_text(" A/B "), " A/B "},
        {Cell::make_boolean(true), ""},
        {Cell::make_serial(45678), ""},
        {Cell::make_date_time_text("2024-01-01"), ""},
        {Cell::make_error(CellError::na), ""},
        {Cell::make_empty(), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(label_cell_text(&c.cell), c.text) << c.text;
    // A null pointer stands for a cell that is not there, and reads like an empty one.
    EXPECT_EQ(label_cell_text(nullptr), "");
}

// Unlike label_cell_text, this gives booleans, date serials, durations and errors a text as well,
// and trims: "  SN " becomes "SN". A whole decimal such as 1.0 loses its fraction.
TEST(RowDisplayTexts, TrimmedDisplayFormsOfEveryKind) {
    const platform::Row row = {Cell::make_integer(-7),       Cell::make_decimal(1.0),
                               Cell::make_decimal(0.5),      Cell::make_text("  SN "),
                               Cell::make_boolean(false),    Cell::make_serial(45678.25),
                               Cell::make_duration_text("PT1H"), Cell::make_error(CellError::div0),
                               Cell::make_empty()};
    EXPECT_EQ(row_display_texts(row), (std::vector<std::string>{"-7", "1", "0.5", "SN", "false", "45678.25", "PT1H",
                                                                 "#DIV/0!", ""}));
}

TEST(WriteBarcodeLabels, ShipmentWorkbookColumnsResolveByFirstAlias) {
    // The workbook comes from write_shipment_workbook and not from the fixture writer, so this
    // test fails when the headings written there and the aliases searched for here drift apart.
    LabelRun run;
    // A real shipment workbook: order 77 with quantity 2 and package count 3 on stock code STK-9.
    std::vector<std::string> row(15);
    row[0] = "TEVO";
    row[1] = "8690000000017";
    row[2] = "C-1";
    row[3] = "Sehpa";
    row[6] = "2";
    row[13] = "STK-9";
    row[14] = "3";
    ASSERT_TRUE(write_shipment_workbook({SupplierOrder{"77", {row}}}, platform::single_path(run.workbook)).has_value());
    const auto summary = write_barcode_labels(run.workbook, run.out, false);
    ASSERT_TRUE(summary.has_value()) << summary.error();
    // Quantity 2 times 3 packages makes 6 labels, although only three documents are written.
    EXPECT_EQ(*summary, "1 satır işlendi, 6 barkod etiketi oluşturuldu, 0 satır boş EAN/STOK ile atlandı.\nKlasör: " +
                            run.out);
    // One document for each package, named by stock code, package and package count. The quantity
    // shows in labels.json alone.
    EXPECT_EQ(folder_names(run.out_path()),
              (std::set<std::string>{"STK-9_1_3.docx", "STK-9_2_3.docx", "STK-9_3_3.docx", "labels.json"}));
    const auto records = read_records(run.out_path());
    std::vector<std::string> packages;
    for (const auto& record : records) {
        packages.push_back(record.paket);
        // The package text is copied from the record itself, so this line checks the other fields;
        // the package texts and their order are checked together after the loop.
        EXPECT_EQ(record, (LabelRecord{"8690000000017", record.paket, "77", "C-1", "Sehpa", "STK-9", false}));
    }
    // The copies of one package stay together: both labels of package 1 come before those of
    // package 2.
    EXPECT_EQ(packages, (std::vector<std::string>{"1 / 3", "1 / 3", "2 / 3", "2 / 3", "3 / 3", "3 / 3"}));
    // The standard pretty layout, exactly as a JSON library writes it with a two-space indent.
    const std::string text = test::read_text(run.out_path() / "labels.json");
    // Parsing and dumping again gives the same bytes only if the layout already matches. The
    // ordered type keeps the keys in file order; the plain json type would sort them.
    EXPECT_EQ(text, nlohmann::ordered_json::parse(text).dump(2));
    EXPECT_NE(document_of(run.out_path() / "STK-9_2_3.docx").find(">2 / 3<"), std::string::npos);
}

TEST(WriteBarcodeLabels, LabelsJsonHasThePrettyLayout) {
    LabelRun run;
    ASSERT_TRUE(run.run({{"S", {label_headings, label_row("5", "E\"1", "K\\1", 1.0, 1.0)}}}).has_value());
    // A literal text fixes the key order, the two-space indent, the escaping of quotes and
    // backslashes, and that no line feed follows the closing bracket.
    EXPECT_EQ(test::read_text(run.out_path() / "labels.json"),
              "[\n  {\n    \"ean\": \"E\\\"1\",\n    \"paket\": \"1 / 1\",\n    \"sn\": \"5\",\n"
              "    \"code\": \"C1\",\n    \"name\": \"Sehpa\",\n    \"stok\": \"K\\\\1\",\n    \"test\": false\n  }\n]");
}

// Slashes, backslashes and colons of a stock code become underscores in the file name while dots
// stay, so "../../escape" turns into one plain name inside the folder. The first four cases show
// that a missing, zero, negative or unreadable package count means one package.
TEST(WriteBarcodeLabels, PackageCountsAndFileNames) {
    const struct {
        FixtureCell paket;
        std::string stok;
        std::set<std::string> files;
    } cases[] = {
        {std::monostate{}, "K", {"K_1_1.docx"}},
        {0.0, "K", {"K_1_1.docx"}},
        {-2.0, "K", {"K_1_1.docx"}},
        {std::string("abc"), "K", {"K_1_1.docx"}},
        {std::string("2,5"), "K", {"K_1_3.docx", "K_2_3.docx", "K_3_3.docx"}},
        {1.0, "A/B", {"A_B_1_1.docx"}},
        {1.0, "..\\..:x", {".._.._x_1_1.docx"}},
        {1.0, "../../escape", {".._.._escape_1_1.docx"}},
    };
    for (const auto& c : cases) {
        LabelRun run;
        ASSERT_TRUE(run.run({{"S", {label_headings, label_row("5", "E1", c.stok, 1.0, c.paket)}}}).has_value());
        auto names = folder_names(run.out_path());
        // labels.json is written in every case, so it is taken out before the document names are
        // compared.
        names.erase("labels.json");
        EXPECT_EQ(names, c.files) << c.stok;
        // The replacement concerns the file name only; the record keeps the stock code as the cell
        // had it.
        EXPECT_EQ(read_records(run.out_path()).front().stok, c.stok);
        EXPECT_FALSE(std::filesystem::exists(run.temp.path() / "escape_1_1.docx"));
    }
}

// File names are built from stock code and package, so two rows with the same code and package
// count share them. The later row's document stays, while labels.json gets records from both rows:
// 2 times 2 makes 4.
TEST(WriteBarcodeLabels, SameStockCodeTwiceReplacesDocumentsButKeepsRecords) {
    LabelRun run;
    const auto summary = run.run({{"S",
                                   {label_headings, label_row("1", "E1", "K", 1.0, 2.0),
                                    label_row("2", "E2", "K", 1.0, 2.0)}}});
    ASSERT_TRUE(summary.has_value());
    EXPECT_TRUE(summary->starts_with("2 satır işlendi, 4 barkod etiketi"));
    EXPECT_EQ(folder_names(run.out_path()), (std::set<std::string>{"K_1_2.docx", "K_2_2.docx", "labels.json"}));
    EXPECT_NE(document_of(run.out_path() / "K_1_2.docx").find(">E2<"), std::string::npos);
    EXPECT_EQ(read_records(run.out_path()).size(), 4u);
}

// Three rows are skipped: the empty one, the one without an EAN and the one whose stock code is a
// single space, which counts as empty. None of them stops the rows that follow.
TEST(WriteBarcodeLabels, BlankAndPartialRowsAreSkipped) {
    LabelRun run;
    const auto summary = run.run({{"S",
                                   {label_headings, label_row("1", "E1", "K1", 1.0, 1.0), FixtureRow{},
                                    label_row("3", "", "K3", 1.0, 1.0), label_row("4", "E4", " ", 1.0, 1.0),
                                    label_row("5", "E5", "K5", 1.0, 1.0)}}});
    ASSERT_TRUE(summary.has_value());
    EXPECT_EQ(*summary, "2 satır işlendi, 2 barkod etiketi oluşturuldu, 3 satır boş EAN/STOK ile atlandı.\nKlasör: " +
                            run.out);
}

// A test run makes one label whatever quantity and package count the row has: 4 times 3 here still
// gives "1 / 1". The sheets after it are still looked at, since sheet B is reported as skipped and
// the row without an EAN in sheet C is the second one counted as skipped.
TEST(WriteBarcodeLabels, TestModeMakesOneMarkedLabelFromTheFirstUsableRow) {
    LabelRun run;
    const FixtureRow no_sn = {std::string("EAN CODE"), std::string("CODE")};
    const auto summary = run.run(
        {{"A", {label_headings, label_row("1", "", "K0", 1.0, 1.0), label_row("1", "E1", "K1", 4.0, 3.0),
                label_row("2", "E2", "K2", 1.0, 1.0)}},
         {"B", {no_sn, {std::string("x"), std::string("y")}}},
         {"C", {label_headings, label_row("9", "", "K8", 1.0, 1.0), label_row("9", "E9", "K9", 1.0, 1.0)}}},
        true);
    ASSERT_TRUE(summary.has_value());
    EXPECT_EQ(*summary,
              "1 satır işlendi, 1 barkod etiketi oluşturuldu, 2 satır boş EAN/STOK ile atlandı.\nKlasör: " + run.out +
                  "\n\n--- Atlanan Sayfalar ---\nSayfa 'B' atlandı — eksik sütunlar: EAN=Some(0) SN=None CODE=Some(1) "
                  "NAME=None STOK=None PAKET=None. Başlıklar: [\"EAN CODE\", \"CODE\"]\n");
    // Neither K2 from the same sheet nor K9 from a later sheet gets a document.
    EXPECT_EQ(folder_names(run.out_path()), (std::set<std::string>{"K1_1_1.docx", "labels.json"}));
    EXPECT_EQ(read_records(run.out_path()), (std::vector<LabelRecord>{{"E1", "1 / 1", "1", "C1", "Sehpa", "K1", true}}));
    const auto document = document_of(run.out_path() / "K1_1_1.docx");
    EXPECT_NE(document.find(">TEST<"), std::string::npos);
}

TEST(WriteBarcodeLabels, OrdinaryLabelsCarryNoTestMark) {
    LabelRun run;
    ASSERT_TRUE(run.run({{"S", {label_headings, label_row("1", "E1", "K1", 1.0, 1.0)}}}).has_value());
    // The values of this row do not contain "TEST", so a match could come only from the mark.
    EXPECT_EQ(document_of(run.out_path() / "K1_1_1.docx").find("TEST"), std::string::npos);
    EXPECT_FALSE(read_records(run.out_path()).front().test);
}

// Replaces the first `from` in a part of the workbook: what libxlsxwriter would not write.
void replace_in_part(const std::string& workbook, const std::string& part_name, const std::string& from,
                     const std::string& to) {
    int error = 0;
    // Flags of 0 open an existing archive for changes; a missing one is an error and is not
    // created.
    zip_t* archive = zip_open(workbook.c_str(), 0, &error);
    ASSERT_NE(archive, nullptr);
    zip_stat_t stat;
    ASSERT_EQ(zip_stat(archive, part_name.c_str(), 0, &stat), 0);
    std::string part(stat.size, '\0');
    zip_file_t* file = zip_fopen(archive, part_name.c_str(), 0);
    ASSERT_EQ(zip_fread(file, part.data(), stat.size), static_cast<zip_int64_t>(stat.size));
    zip_fclose(file);
    // Checked before replacing, since string::replace throws on a position of npos and the message
    // would not tell which text was missing.
    ASSERT_NE(part.find(from), std::string::npos) << from;
    part.replace(part.find(from), from.size(), to);
    // The last argument leaves the buffer with this function: libzip reads it when the archive is
    // closed, so part must stay alive and unchanged until then.
    zip_source_t* source = zip_source_buffer(archive, part.data(), part.size(), 0);
    // Without the overwrite flag, adding a name that is already in the archive fails.
    ASSERT_GE(zip_file_add(archive, part_name.c_str(), source, ZIP_FL_OVERWRITE), 0);
    // The archive is rewritten at this point and not before, so the result of closing tells
    // whether the change reached the disk.
    ASSERT_EQ(zip_close(archive), 0);
}

// libxlsxwriter keeps to Excel's 31 characters; a workbook from elsewhere may name a sheet at any length.
void rename_sheet(const std::string& workbook, const std::string& from, const std::string& to) {
    // The attribute name and the quotes are part of the search, so a one-letter sheet name such as
    // "S" does not match somewhere else in the part.
    replace_in_part(workbook, "xl/workbook.xml", "name=\"" + from + "\"", "name=\"" + to + "\"");
}

// Names and headings as long as a workbook can make them are quoted cut, so the reply stays short.
TEST(WriteBarcodeLabels, SkippedSheetLineCutsLongNamesAndHeadings) {
    LabelRun run;
    // The headings are 5000 letters, a short text and 201 quotation marks: far over the cut, under
    // it, and one character over it.
    test::write_fixture_workbook(run.workbook, {{"S", {{std::string(5000, 'H'), std::string("SN"), std::string(201, '"')}}}});
    // The fixture is written under a short name and renamed afterwards, because the writing
    // library refuses a name of this length.
    rename_sheet(run.workbook, "S", std::string(300, 'S'));
    const auto summary = write_barcode_labels(run.workbook, run.out, false);
    ASSERT_TRUE(summary.has_value()) << summary.error();
    std::string quotes;
    // The cut counts characters of the heading before escaping: 200 quotation marks are kept, and
    // they take 400 characters in the reply.
    for (int i = 0; i < 200; ++i) quotes += "\\\"";
    EXPECT_EQ(*summary, "0 satır işlendi, 0 barkod etiketi oluşturuldu, 0 satır boş EAN/STOK ile atlandı.\nKlasör: " + run.out +
                            "\n\n--- Atlanan Sayfalar ---\nSayfa '" + std::string(200, 'S') +
                            "…' atlandı — eksik sütunlar: EAN=None SN=Some(1) CODE=None NAME=None STOK=None PAKET=None. "
                            "Başlıklar: [\"" + std::string(200, 'H') + "…\", \"SN\", \"" + quotes + "…\"]\n");
}

TEST(WriteBarcodeLabels, SkippedSheetsAndEmptyWorkbooks) {
    // The stock heading is written without Turkish letters and must still be found, at index 3.
    // The last two headings hold a tab, a quotation mark and a backslash, which the reply shows
    // escaped.
    const FixtureRow no_sn = {std::string("EAN CODE"), std::string("CODE"), std::string("NAME"),
                              std::string("URETICI STOK KODU"), std::string("PAKET SAYISI"), std::string("Tab\there"),
                              std::string("q\"b\\s")};
    // Only the first row is searched for headings. With a title above them the sheet is skipped,
    // and its one filled cell is listed with six empty ones, up to the width of the seven-column
    // sheet.
    const FixtureRow title = {std::string("Sevkiyat listesi")};
    const struct {
        std::string label;
        std::vector<FixtureSheet> sheets;
        // What follows the folder line: the block of skipped sheets, or the note that no row was
        // processed. A sheet with headings and no rows counts as empty, not as skipped.
        std::string tail;
    } cases[] = {
        {"no SN column",
         {{"Liste", {no_sn, {std::string("E1"), std::string("C"), std::string("N"), std::string("K"), 1.0}}}},
         "\n\n--- Atlanan Sayfalar ---\nSayfa 'Liste' atlandı — eksik sütunlar: EAN=Some(0) SN=None CODE=Some(1) "
         "NAME=Some(2) STOK=Some(3) PAKET=Some(4). Başlıklar: [\"EAN CODE\", \"CODE\", \"NAME\", \"URETICI STOK KODU\", "
         "\"PAKET SAYISI\", \"Tab\\there\", \"q\\\"b\\\\s\"]\n"},
        {"title row above the headings",
         {{"T", {title, label_headings, label_row("1", "E1", "K1", 1.0, 1.0)}}},
         "\n\n--- Atlanan Sayfalar ---\nSayfa 'T' atlandı — eksik sütunlar: EAN=None SN=None CODE=None NAME=None "
         "STOK=None PAKET=None. Başlıklar: [\"Sevkiyat listesi\", \"\", \"\", \"\", \"\", \"\", \"\"]\n"},
        {"headings only", {{"H", {label_headings}}}, "\n(Hiç satır işlenmedi — dosya boş olabilir)"},
        {"empty sheet", {{"E", {}}}, "\n(Hiç satır işlenmedi — dosya boş olabilir)"},
    };
    for (const auto& c : cases) {
        LabelRun run;
        const auto summary = run.run(c.sheets);
        ASSERT_TRUE(summary.has_value()) << c.label;
        EXPECT_EQ(*summary,
                  "0 satır işlendi, 0 barkod etiketi oluşturuldu, 0 satır boş EAN/STOK ile atlandı.\nKlasör: " + run.out +
                      c.tail)
            << c.label;
        // The directory iterator throws on a missing folder, so this also shows that the folder
        // was created, and that not even labels.json was written.
        EXPECT_TRUE(folder_names(run.out_path()).empty()) << c.label;
    }
}

TEST(WriteBarcodeLabels, SkippedSheetBlockNamesTheFirstFiftySheets) {
    const FixtureRow no_sn = {std::string("EAN CODE"), std::string("CODE")};
    // The line expected for a sheet that has EAN and code columns and no others. It must match the
    // reply byte for byte, since whole replies are compared.
    const auto line = [](std::size_t sheet) {
        return "Sayfa 'B" + std::to_string(sheet) +
               "' atlandı — eksik sütunlar: EAN=Some(0) SN=None CODE=Some(1) NAME=None STOK=None PAKET=None. "
               "Başlıklar: [\"EAN CODE\", \"CODE\"]\n";
    };
    const struct {
        std::size_t sheets;
        // The closing line counts the sheets past the fifty that are named: 120 skipped sheets
        // leave 70. With exactly fifty there is no such line.
        std::string more;
    } cases[] = {
        {50, ""},
        {51, "... ve 1 sayfa daha atlandı.\n"},
        {120, "... ve 70 sayfa daha atlandı.\n"},
    };
    for (const auto& c : cases) {
        // A usable sheet comes first, so the reply reports a processed row and a block of skipped
        // sheets together.
        std::vector<FixtureSheet> sheets = {{"A", {label_headings, label_row("1", "E1", "K1", 1.0, 1.0)}}};
        for (std::size_t sheet = 1; sheet <= c.sheets; ++sheet) sheets.push_back({"B" + std::to_string(sheet), {no_sn}});
        std::string block;
        // The named block is the same in the three cases, since each has at least fifty skipped
        // sheets.
        for (std::size_t sheet = 1; sheet <= 50; ++sheet) block += line(sheet);
        LabelRun run;
        const auto summary = run.run(sheets);
        ASSERT_TRUE(summary.has_value()) << summary.error();
        EXPECT_EQ(*summary, "1 satır işlendi, 1 barkod etiketi oluşturuldu, 0 satır boş EAN/STOK ile atlandı.\nKlasör: " +
                                run.out + "\n\n--- Atlanan Sayfalar ---\n" + block + c.more)
            << c.sheets;
    }
}

// A heading of just "p" is weak evidence for a package column, so it is accepted from 17 columns
// on and not at 16. The two widths stand on either side of that border.
TEST(WriteBarcodeLabels, LonePHeadingServesAsPackageColumnOnlyInWideSheets) {
    for (const std::size_t width : {std::size_t{16}, std::size_t{17}}) {
        FixtureRow headings = {std::string("SN"), std::string("EAN CODE"), std::string("CODE"), std::string("NAME"),
                               std::string("URETICI STOK KODU"), std::string("p")};
        while (headings.size() < width) headings.emplace_back("X" + std::to_string(headings.size()));
        FixtureRow row = {std::string("1"), std::string("E1"), std::string("C"), std::string("N"), std::string("K"), 2.0};
        LabelRun run;
        const auto summary = run.run({{"S", {headings, row}}});
        ASSERT_TRUE(summary.has_value());
        // At 17 columns the package count of 2 is read from the "p" column and gives two labels;
        // at 16 the sheet is skipped with the package column reported missing.
        if (width == 17)
            EXPECT_TRUE(summary->starts_with("1 satır işlendi, 2 barkod")) << *summary;
        else
            EXPECT_NE(summary->find("PAKET=None"), std::string::npos) << *summary;
    }
}

// The workbook must be opened before the output folder is emptied. In the other order an
// unreadable workbook would cost the user the labels of the last run.
TEST(WriteBarcodeLabels, FolderIsKeptWhenTheWorkbookFails) {
    LabelRun run;
    std::filesystem::create_directories(run.out_path() / "old");
    { std::ofstream(run.out_path() / "old" / "stale.docx") << "x"; }
    { std::ofstream(run.workbook) << "not a workbook"; }
    const auto result = write_barcode_labels(run.workbook, run.out, false);
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().starts_with("Excel açılamadı: " + run.workbook + " - ")) << result.error();
    // The whole map is compared, so an added file would be noticed as well as a lost one.
    EXPECT_EQ(folder_contents(run.out_path()), (std::map<std::string, std::string>{{"old", ""}, {"old/stale.docx", "x"}}));
}

// Emptying a folder that holds the workbook would delete the input of the run, so such a folder is
// refused.
TEST(WriteBarcodeLabels, WorkbookInsideTheOutputFolderIsNeverDeleted) {
    LabelRun run;
    std::filesystem::create_directories(run.out_path());
    const std::string inside = (run.out_path() / "sevk.xlsx").string();
    test::write_fixture_workbook(inside, {{"S", {label_headings, label_row("1", "E1", "K1", 1.0, 1.0)}}});
    // The folder itself, its parent, and the same folder spelled with a dot-dot step, which shows
    // that paths are resolved before they are compared.
    for (const std::string& folder : {run.out, run.temp.path().string(), run.out + "/../barkod_cikti"}) {
        const auto result = write_barcode_labels(inside, folder, false);
        ASSERT_FALSE(result.has_value()) << folder;
        EXPECT_EQ(result.error(), "Çıktı klasörü temizlenemedi: Excel dosyası bu klasörün içinde: " + inside);
        EXPECT_TRUE(std::filesystem::exists(inside)) << folder;
    }
    // A sibling folder whose name starts like the workbook's folder is not its parent.
    EXPECT_TRUE(write_barcode_labels(inside, run.out + "_2", false).has_value());
    // A folder not there yet removes nothing: the run goes on to the workbook.
    const std::string fresh = run.temp / "fresh";
    const auto missing = write_barcode_labels(fresh + "/sevk.xlsx", fresh, false);
    ASSERT_FALSE(missing.has_value());
    // The error is the one for opening the workbook: a missing folder has nothing to lose, so the
    // check for a workbook inside it does not get in the way.
    EXPECT_TRUE(missing.error().starts_with("Excel açılamadı: " + fresh + "/sevk.xlsx - ")) << missing.error();
}

// An output path naming a file must be refused before anything is removed, even when that file is
// the input workbook.
TEST(WriteBarcodeLabels, OutputPathThatIsAFileIsNeverRemoved) {
    LabelRun run;
    test::write_fixture_workbook(run.workbook, {{"S", {label_headings, label_row("1", "E1", "K1", 1.0, 1.0)}}});
    { std::ofstream(run.temp / "notes.txt") << "keep"; }
    for (const std::string& output : {run.workbook, run.temp / "notes.txt"}) {
        const auto before = test::read_text(output);
        const auto result = write_barcode_labels(run.workbook, output, false);
        ASSERT_FALSE(result.has_value()) << output;
        EXPECT_EQ(result.error(), "Çıktı klasörü temizlenemedi: Not a directory") << output;
        // Compared inside EXPECT_TRUE, so a failure does not print the binary contents of a
        // workbook.
        EXPECT_TRUE(test::read_text(output) == before) << output << " changed";
    }
}

// A C function given this path would stop at the NUL byte and open the real workbook, so a file
// other than the one asked for would be read without notice.
TEST(WriteBarcodeLabels, PathWithNulByteOpensNoOtherFile) {
    LabelRun run;
    // A run with the uncut path succeeds first, which shows that the workbook is readable and that
    // the failure below comes from the path alone.
    ASSERT_TRUE(run.run({{"S", {label_headings, label_row("1", "E1", "K1", 1.0, 1.0)}}}).has_value());
    const std::string cut = run.workbook + std::string(1, '\0') + ".bak";
    const auto result = write_barcode_labels(cut, run.out, false);
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().starts_with("Excel açılamadı: ")) << result.error();
}

// A folder cannot be created below a regular file. The path itself does not exist, so the failure
// comes from creating the folder and not from emptying it.
TEST(WriteBarcodeLabels, OutputFolderThatCannotBeCreated) {
    LabelRun run;
    test::write_fixture_workbook(run.workbook, {{"S", {label_headings, label_row("1", "E1", "K1", 1.0, 1.0)}}});
    { std::ofstream(run.temp / "file") << "x"; }
    const auto result = write_barcode_labels(run.workbook, run.temp / "file/sub", false);
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().starts_with("Çıktı klasörü oluşturulamadı: ")) << result.error();
}

// The bound is on quantity times package count: 10,000 times 1 passes, while 101 times 100 makes
// 10,100 and is refused though both factors are small. The message quotes the trimmed text of the
// cell, so " 5e9 " appears as 5e9 and not as a number written out.
TEST(WriteBarcodeLabels, RowAskingForTooManyLabelsIsRefusedBeforeAnythingIsWritten) {
    // Cheap cases first: should the refusal ever go, the test stops before a case fills the disk.
    const struct {
        FixtureCell quantity, paket;
        bool test;
        std::string refused;  // "Miktar ..., paket sayısı ..."; empty when the run goes ahead
    } cases[] = {
        {10001.0, 1.0, false, "Miktar 10001, paket sayısı 1"},
        {10000.0, 1.0, false, ""},
        {101.0, 100.0, false, "Miktar 101, paket sayısı 100"},
        {1.0, std::string("10001"), false, "Miktar 1, paket sayısı 10001"},
        {8690000000001.0, 1.0, false, "Miktar 8690000000001, paket sayısı 1"},
        {std::string(" 5e9 "), 1.0, false, "Miktar 5e9, paket sayısı 1"},
        {1.0, 8690000000001.0, false, "Miktar 1, paket sayısı 8690000000001"},
        // A number written out at length is quoted cut, as messages quote any text of a workbook.
        {std::string("1" + std::string(300, '0')), 1.0, false, "Miktar 1" + std::string(199, '0') + "…, paket sayısı 1"},
        {8690000000001.0, 8690000000001.0, true, ""},  // a test run makes one label whatever the row asks
    };
    for (const auto& c : cases) {
        LabelRun run;
        // Contents in a subfolder as well as at the top, so a partial clearing would show in the
        // comparison.
        std::filesystem::create_directories(run.out_path() / "eski");
        { std::ofstream(run.out_path() / "eski" / "K9_1_1.docx") << "önceki çalışma"; }
        { std::ofstream(run.out_path() / "labels.json") << "[]"; }
        const auto before = folder_contents(run.out_path());
        // The refused row comes last, behind rows that could be printed, so writing labels row by
        // row would leave traces. It is reported as row 3 because the headings are counted as row
        // 1.
        const auto result = run.run({{"Sevk 1", {label_headings, label_row("1", "E1", "K1", 1.0, 2.0)}},
                                     {"Sevk 2", {label_headings, label_row("2", "E2", "K2", 1.0, 1.0),
                                                 label_row("3", "E3", "K3", c.quantity, c.paket)}}},
                                    c.test);
        // Rows within the bound need only succeed here; what they write is covered by other tests.
        if (c.refused.empty()) {
            ASSERT_TRUE(result.has_value()) << result.error();
            continue;
        }
        ASSERT_FALSE(result.has_value()) << c.refused;
        EXPECT_EQ(result.error(), "Bir satır çok fazla barkod etiketi istiyor; hiçbir dosya yazılmadı.\nDosya: " +
                                      run.workbook + "\nSayfa: Sevk 2\nSatır: 3\nDetay: " + c.refused +
                                      "; bir satırdan en fazla 10000 etiket çıkabilir.");
        EXPECT_EQ(folder_contents(run.out_path()), before) << c.refused;
    }
}

// The size of a label is counted from its values before anything is built or removed. The cases
// sit on both sides of the limit, and two lengths are computed from the document itself, so they
// still fit after the document changes.
TEST(WriteBarcodeLabels, LabelPastTheSizeLimitIsRefusedBeforeAnythingIsWritten) {
    // An EAN that takes the name 69 times and the package text 100 times, and a name that brings the
    // label of one package to just under the limit: 140 names (a step of 140 bytes), 202 package texts.
    const std::string ean = repeated("__NAME__", 69) + repeated("__PKG__", 100);
    // Counts with the largest possible limit, so that the size comes back even when it is past the
    // real one.
    const auto size_with = [&](std::size_t name) {
        return *filled_label_document_size(ean, "1 / 1", "3", "C1", std::string(name, 'x'), "K3", false,
                                           std::numeric_limits<std::uint64_t>::max());
    };
    // Each character of the name stands 140 times in the document: 69 in the EAN of each box,
    // which is 138, and once in each box's own name line. Dividing the room left by 140 gives the
    // longest name that fits.
    const std::string name(static_cast<std::size_t>((max_label_document_bytes - size_with(0)) / 140), 'x');
    ASSERT_LE(size_with(name.size()), max_label_document_bytes);
    // One more character would pass the limit, so fewer than 140 bytes are free. Ten packages add
    // 2 bytes in 202 places, 404 bytes, and must be refused.
    ASSERT_GT(size_with(name.size()) + 140, max_label_document_bytes);
    // An EAN that takes the name 127 times, a name and a code that fill the document to exactly the
    // limit (a cell holds at most 32,767 characters), and a stock code shorter than its placeholder, so
    // that the steps before the last are longer than the document. Every value stands twice, so a
    // document grows by two bytes at least.
    const std::string names_in_ean = repeated("__NAME__", 127);
    const auto exact_size_with = [&](std::size_t name, std::size_t code) {
        return *filled_label_document_size(names_in_ean, "1 / 1", "3", std::string(code, 'c'), std::string(name, 'x'),
                                           "K3", false, std::numeric_limits<std::uint64_t>::max());
    };
    const std::uint64_t base = exact_size_with(0, 0);
    // A character of the name costs 256 bytes: 127 places in the EAN and one name line, in each of
    // two boxes. The name takes as many whole steps of 256 as fit.
    const auto name_to_the_limit = static_cast<std::size_t>((max_label_document_bytes - base) / 256);
    // The rest is below 256 bytes and is filled by the code, which costs 2 bytes a character, so
    // it needs 127 characters at most.
    const auto code_to_the_limit = static_cast<std::size_t>((max_label_document_bytes - base - 256 * name_to_the_limit) / 2);
    // Shows that the rest was even. With an odd rest the limit could not be met exactly, and the
    // border cases below would not test the border.
    ASSERT_EQ(exact_size_with(name_to_the_limit, code_to_the_limit), max_label_document_bytes);
    // One character past in the code gives a document two bytes over, the smallest excess there
    // can be.
    const auto row_to_the_limit = [&](std::size_t code_past) -> FixtureRow {
        return {std::string("3"), names_in_ean, std::string(code_to_the_limit + code_past, 'c'),
                std::string(name_to_the_limit, 'x'), std::string("K3"), 1.0, 1.0};
    };
    const std::string document_line = "Satırın değerleriyle dolan etiket belgesi 4 MiB sınırını aşıyor.";
    // Told apart from the line above because the finished document may be small: here the text
    // between two steps is what grows too long. Its bound is twice that of the document.
    const std::string filling_line =
        "Satırın değerlerindeki yer tutucular (__NAME__ gibi) etiket belgesini doldururken 8 MiB sınırını aşıyor.";
    // The EAN of 4,000 placeholders has 32,000 characters and so still fits in a cell. The last
    // case puts 1,000 code placeholders of 8 bytes into each of 2,000 serial places, 16 MB, before
    // the empty code removes them.
    const struct {
        std::string label;
        FixtureRow row;
        bool test;
        std::string refused;  // the detail line; empty when the run goes ahead
    } cases[] = {
        {"a document of exactly the limit", row_to_the_limit(0), false, ""},
        {"a document two bytes past the limit", row_to_the_limit(1), false, document_line},
        {"one package, just under the limit", {std::string("3"), ean, std::string("C1"), name, std::string("K3"), 1.0, 1.0},
         false, ""},
        // "10 / 10" is two bytes longer than "1 / 1" in each of its 202 places.
        {"ten packages", {std::string("3"), ean, std::string("C1"), name, std::string("K3"), 1.0, 10.0}, false,
         document_line},
        {"the test mark", {std::string("3"), ean, std::string("C1"), name, std::string("K3"), 1.0, 1.0}, true,
         document_line},
        // 8,000 names of 30,000 characters: 240 MB.
        {"an EAN of names", {std::string("3"), repeated("__NAME__", 4000), std::string("C1"), std::string(30'000, 'x'),
                             std::string("K3"), 1.0, 1.0}, false, document_line},
        // 2,000 serials of 1,000 empty codes: 16 MB while filling, for a document of some 6 KB.
        {"placeholders that fill and empty again", {repeated("__CODE__", 1000), repeated("__SN__", 1000), std::string(),
                                                     std::string("N"), std::string("K3"), 1.0, 1.0}, false, filling_line},
    };
    for (const auto& c : cases) {
        LabelRun run;
        std::filesystem::create_directories(run.out_path());
        { std::ofstream(run.out_path() / "labels.json") << "[]"; }
        // Taken after the old labels.json is written, so a refused run has to leave that file in
        // place.
        const auto before = folder_contents(run.out_path());
        // Rows without an EAN code before it, so that a test run takes it as its one label.
        test::write_fixture_workbook(run.workbook, {{"Sevk 1", {label_headings, label_row("1", "", "K1", 1.0, 2.0)}},
                                                    {"Sevk 2", {label_headings, label_row("2", "", "K2", 1.0, 1.0), c.row}}});
        std::expected<std::string, std::string> result;
        // A refused run may allocate at most 64 MiB, which the 240 MB document would exceed were
        // it built before being judged. Accepted cases have no budget.
        const auto refusal_budget =
            c.refused.empty() ? std::numeric_limits<std::size_t>::max() : std::size_t{64} << 20;
        ASSERT_TRUE(bytes_allocated_within(refusal_budget, [&] {
                        result = write_barcode_labels(run.workbook, run.out, c.test);
                    }).has_value())
            << c.label;
        if (c.refused.empty()) {
            ASSERT_TRUE(result.has_value()) << c.label << ": " << result.error();
            // Ties the count to the result: the document on disk must keep within the limit that
            // the plan checked.
            EXPECT_LE(document_of(run.out_path() / "K3_1_1.docx").size(), max_label_document_bytes) << c.label;
            continue;
        }
        ASSERT_FALSE(result.has_value()) << c.label;
        // The sheet and row are those of the last row, though the rows without an EAN before it
        // were passed over.
        EXPECT_EQ(result.error(), "Bir satırın barkod etiketi çok büyük; hiçbir dosya yazılmadı.\nDosya: " + run.workbook +
                                      "\nSayfa: Sevk 2\nSatır: 3\nDetay: " + c.refused)
            << c.label;
        EXPECT_EQ(folder_contents(run.out_path()), before) << c.label;
    }
}

TEST(WriteBarcodeLabels, RunPastTwoGibibytesIsRefusedWhilePlanning) {
    // Workbooks of a few kilobytes that ask for gigabytes: labels.json repeats a row's record for each
    // printed label, and each package has a document of its own. The disk has room for them (but not
    // for much more, should the bound ever go); planning stops at the row that takes the run past
    // 2 GiB, so the row after it, which asks for too many labels, is never reached.
    const std::string long_name(32'000, 'x');
    // Seven rows of 32,000 bytes times 10,000 labels. Six rows make 1.92 GB, below 2 GiB, which is
    // about 2.15 GB; the seventh makes 2.24 GB. It is reported as row 8 because of the headings.
    FixtureSheet names{"Sevk 2", {label_headings}};
    for (int row = 1; row <= 7; ++row)
        names.rows.push_back({std::to_string(row), std::string("E1"), std::string("C1"), long_name,
                              "K" + std::to_string(row), 10000.0, 1.0});
    names.rows.push_back(label_row("9", "E9", "K9", 10001.0, 1.0));
    // The name stands 202 times at 20,000 characters, a little over 4 million bytes. That is under
    // the bound for a single label, so the bound for the whole run is what refuses it.
    const FixtureSheet documents{"Sevk 2",
                                 {label_headings,
                                  {std::string("1"), repeated("__NAME__", 100), std::string("C1"),
                                   std::string(20'000, 'x'), std::string("K1"), 1.0, 10000.0}}};
    const struct {
        std::string label;
        FixtureSheet sheet;
        int row;  // of the refusal
    } cases[] = {
        // 320 MB a row: the seventh passes 2 GiB.
        {"a name of 32,000 characters printed 10,000 times on each of seven rows", names, 8},
        // 10,000 packages of a document of 3.9 MiB.
        {"10,000 packages of large documents", documents, 2},
    };
    // Reports a fixed amount of free space, a little more than a run may write, so the refusal
    // comes from the bound of the run and not from the disk of the machine.
    const auto room = [](std::string_view) { return std::optional<std::uintmax_t>((std::uintmax_t{2} << 30) + (64 << 20)); };
    for (const auto& c : cases) {
        LabelRun run;
        std::filesystem::create_directories(run.out_path());
        { std::ofstream(run.out_path() / "labels.json") << "[]"; }
        const auto before = folder_contents(run.out_path());
        // A sheet that can be printed comes first, so the refusal must name the right sheet as
        // well as the row.
        test::write_fixture_workbook(run.workbook, {{"Sevk 1", {label_headings, label_row("1", "E1", "K0", 1.0, 1.0)}},
                                                    c.sheet});
        std::expected<std::string, std::string> result;
        // Planning must get by with 64 MiB for labels that would take gigabytes, so neither the
        // records nor the documents may be built on the way.
        ASSERT_TRUE(bytes_allocated_within(std::size_t{64} << 20, [&] {
                        result = write_barcode_labels(run.workbook, run.out, false, room);
                    }).has_value())
            << c.label;
        ASSERT_FALSE(result.has_value()) << c.label;
        const std::string head = "Barkod etiketleri diskte çok fazla yer tutacak; hiçbir dosya yazılmadı.\nDosya: " +
                                 run.workbook + "\nSayfa: Sevk 2\nSatır: " + std::to_string(c.row) +
                                 "\nDetay: Bu satıra kadar etiket belgeleri ve labels.json yaklaşık ";
        const std::string tail = " MiB tutuyor; bir çalıştırma en fazla 2048 MiB yazabilir.";
        ASSERT_TRUE(result.error().starts_with(head) && result.error().ends_with(tail)) << result.error();
        // Reads the digits behind the fixed head and stops at the space before "MiB". For the
        // seven rows the figure is near 2,240,000,000 / 1,048,576, about 2136.
        const auto mebibytes = std::stoull(result.error().substr(head.size()));
        // The amount is approximate, so the test asks only that it is above the bound it is said
        // to pass.
        EXPECT_GT(mebibytes, 2048u) << c.label;
        EXPECT_EQ(folder_contents(run.out_path()), before) << c.label;
    }
}

// Pasted data brings control characters into cell texts; the workbook carries them as character
// references. Each becomes a space in the document, which a strict XML reader nobody here wrote
// (Python's expat) must read; labels.json keeps the texts as they are.
TEST(WriteBarcodeLabels, CharactersXmlCannotHoldLeaveTheDocumentWellFormed) {
    const struct {
        std::string in_workbook;  // the name cell as the shared strings hold it
        std::string text;         // as read
        std::string line;         // the document's name line, as the XML reader gives it
    } cases[] = {
        {"A&#1;B", "A\x01" "B", "A B"},
        {"a&#8;&#11;&#12;b", "a\x08\x0B\x0C" "b", "a   b"},
        {"x&#14;&#31;y", "x\x0E\x1Fy", "x  y"},
        {"&#xFFFE;Z&#xFFFF;", "\xEF\xBF\xBEZ\xEF\xBF\xBF", " Z "},
        {"Tab&#9;LF&#10;.", "Tab\tLF\n.", "Tab\tLF\n."},
        // A carriage return is written as it is; every XML reader gives it back as a line feed.
        {"CR&#13;.", "CR\r.", "CR\n."},
    };
    LabelRun run;
    FixtureSheet sheet{"S", {label_headings}};
    // One row for each case, with its own stock code, so each gets a document that can be found by
    // number.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        sheet.rows.push_back({std::to_string(i), std::string("E1"), std::string("C1"), "NAME" + std::to_string(i),
                              "K" + std::to_string(i), 1.0, 1.0});
    test::write_fixture_workbook(run.workbook, {sheet});
    // The writer gets harmless names first, which are then exchanged for the character references
    // inside the finished workbook. The ">" and "<" around a name limit the match to a whole text.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        replace_in_part(run.workbook, "xl/sharedStrings.xml", ">NAME" + std::to_string(i) + "<",
                        ">" + cases[i].in_workbook + "<");
    const auto summary = write_barcode_labels(run.workbook, run.out, false);
    ASSERT_TRUE(summary.has_value()) << summary.error();

    const auto records = read_records(run.out_path());
    ASSERT_EQ(records.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // The record keeps the control characters, unlike the document: JSON can carry them as
        // escapes.
        EXPECT_EQ(records[i].name, cases[i].text) << cases[i].in_workbook;
        const auto xml = run.temp / ("document" + std::to_string(i) + ".xml");
        { std::ofstream(xml, std::ios::binary) << document_of(run.out_path() / ("K" + std::to_string(i) + "_1_1.docx")); }
        // The text of every w:t, one JSON string a line.
        const std::string lines = run.temp / "lines.txt";
        // The program is passed to Python in single quotes, so its own strings use double ones.
        // json.dumps writes a line feed as an escape, which keeps each text on one output line.
        // Error output goes to the same file, so the message below can show why the parser refused
        // a document.
        const std::string command =
            "/usr/bin/python3 -c 'import json, sys, xml.dom.minidom\n"
            "for t in xml.dom.minidom.parse(sys.argv[1]).getElementsByTagName(\"w:t\"):\n"
            "    print(json.dumps(\"\".join(n.data for n in t.childNodes)))' " + xml + " > " + lines + " 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << cases[i].in_workbook << ": " << test::read_text(lines);
        std::vector<std::string> texts;
        std::istringstream in(test::read_text(lines));
        for (std::string line; std::getline(in, line);) texts.push_back(nlohmann::json::parse(line).get<std::string>());
        // Six texts in each of two boxes. The name is the fifth, so it stands at index 4 and, six
        // further on, at index 10.
        ASSERT_EQ(texts.size(), 12u) << cases[i].in_workbook;
        EXPECT_EQ(texts[4], cases[i].line) << cases[i].in_workbook;
        EXPECT_EQ(texts[10], cases[i].line) << cases[i].in_workbook;
    }
}

// The query is an argument, so the test decides how much space is free and sees which folder was
// asked about.
TEST(WriteBarcodeLabels, RunThatWouldNotFitInTheFreeSpaceIsRefused) {
    LabelRun run;
    test::write_fixture_workbook(run.workbook, {{"S", {label_headings, label_row("1", "E1", "K1", 2.0, 3.0),
                                                       label_row("2", "E2", "K2", 40.0, 1.0)}}});
    std::vector<std::string> asked;
    std::uintmax_t free = std::numeric_limits<std::uintmax_t>::max();
    // Captures by reference: changing free later changes what the same query answers in the
    // following runs.
    const auto query = [&](std::string_view folder) -> std::optional<std::uintmax_t> {
        asked.emplace_back(folder);
        return free;
    };
    ASSERT_TRUE(write_barcode_labels(run.workbook, run.out, false, query).has_value());
    // The space is asked for once in a run, and for the output folder itself.
    EXPECT_EQ(asked, std::vector<std::string>{run.out});
    const auto written = folder_contents(run.out_path());

    // Nothing free but what emptying the folder frees, the last run's labels, as much as the run writes:
    // the run's estimate never falls short of what it writes, so it is refused, and the labels stay.
    free = 0;
    const auto refused = write_barcode_labels(run.workbook, run.out, false, query);
    ASSERT_FALSE(refused.has_value());
    EXPECT_TRUE(refused.error().starts_with("Barkod etiketleri için diskte yeterli boş yer yok; hiçbir dosya yazılmadı."
                                            "\nKlasör: " + run.out + "\nDetay: Gereken yaklaşık "))
        << refused.error();
    // The labels of the accepted run are still there, byte for byte, so the refusal came before
    // the folder was emptied.
    EXPECT_EQ(folder_contents(run.out_path()), written);

    // A run that writes nothing needs no space; a system that cannot tell its free space is not refused.
    free = 0;
    test::write_fixture_workbook(run.workbook, {{"S", {label_headings}}});
    // With headings alone there is nothing to write, so zero free bytes are enough.
    EXPECT_TRUE(write_barcode_labels(run.workbook, run.out, false, query).has_value());
    test::write_fixture_workbook(run.workbook, {{"S", {label_headings, label_row("1", "E1", "K1", 1.0, 1.0)}}});
    EXPECT_TRUE(write_barcode_labels(run.workbook, run.out, false, [](std::string_view) {
                    return std::optional<std::uintmax_t>();
                }).has_value());
}

TEST(WriteBarcodeLabels, RefusedRunTakesNoMoreMemoryForMoreLabels) {
    // Rows asking for the most labels a row may have are refused as a whole, by a last row asking for
    // more or by a full disk. Working that out must cost what it costs for rows of one label each: were
    // a record made per label before the refusal, the run would take over the budget and stop there.
    constexpr std::uintmax_t unlimited = std::numeric_limits<std::uintmax_t>::max();
    const struct {
        std::string label;
        // The quantity of one extra row at the end: 10,001 makes that row the reason for the
        // refusal, 1 leaves the decision to the free space.
        double last_quantity;
        std::uintmax_t free;
        std::string refusal;
    } cases[] = {
        {"last row asks for too many", 10001.0, unlimited,
         "Bir satır çok fazla barkod etiketi istiyor; hiçbir dosya yazılmadı.\n"},
        {"disk full", 1.0, 0, "Barkod etiketleri için diskte yeterli boş yer yok; hiçbir dosya yazılmadı.\n"},
    };
    // The labels come from the quantity: a row of as many packages would take the run past the most a
    // run may write by the tenth row.
    const auto sheet_of = [](double quantity, double last_quantity) {
        FixtureSheet sheet{"S", {label_headings}};
        for (int row = 0; row < 100; ++row)
            sheet.rows.push_back(label_row(std::to_string(row), "E" + std::to_string(row), "K" + std::to_string(row),
                                           quantity, 1.0));
        // The deciding row comes last, so the hundred rows before it have been planned by the time
        // the run is refused.
        sheet.rows.push_back(label_row("x", "EX", "KX", last_quantity, 1.0));
        return sheet;
    };
    for (const auto& c : cases) {
        LabelRun run;
        std::filesystem::create_directories(run.out_path());
        { std::ofstream(run.out_path() / "labels.json") << "[]"; }
        const auto before = folder_contents(run.out_path());
        const auto query = [&](std::string_view) { return std::optional<std::uintmax_t>(c.free); };
        std::expected<std::string, std::string> result;
        const auto label_run = [&] { result = write_barcode_labels(run.workbook, run.out, false, query); };

        // The measure for comparison: the same number of rows with one label each, refused for the
        // same reason.
        test::write_fixture_workbook(run.workbook, {sheet_of(1.0, c.last_quantity)});
        const auto single = bytes_allocated_within(unlimited, label_run);
        ASSERT_TRUE(single.has_value()) << c.label;
        ASSERT_FALSE(result.has_value()) << c.label;

        // At 10,000 labels a row the hundred rows ask for a million labels, 10,000 times as many
        // as before.
        test::write_fixture_workbook(run.workbook, {sheet_of(10000.0, c.last_quantity)});
        // Twice the measured amount and 1 MiB more leaves room for small differences, yet not for
        // growth with the number of labels.
        const std::size_t budget = 2 * *single + (1u << 20);
        const auto most = bytes_allocated_within(budget, label_run);
        EXPECT_TRUE(most.has_value()) << c.label << ": over " << budget << " bytes, where one label a row took "
                                      << *single;
        // A run stopped by the budget has set no new result, so the checks below would judge the
        // one from the first run.
        if (!most) continue;
        ASSERT_FALSE(result.has_value()) << c.label;
        EXPECT_TRUE(result.error().starts_with(c.refusal)) << result.error();
        EXPECT_EQ(folder_contents(run.out_path()), before) << c.label;
    }
}

TEST(WriteBarcodeLabels, FilesOfTheEmptiedFolderCountAsFreeSpace) {
    // The disk is full but for what emptying the output folder frees: only files that go with the
    // folder count, not what a link there leads to, nor a file that keeps another name elsewhere.
    enum class Old { large, small, link_to_large, second_name_of_large, folder_is_link };
    const struct {
        std::string label;
        Old old;
        bool accepted;
    } cases[] = {
        {"old labels larger than the run", Old::large, true},
        {"old labels smaller than the run", Old::small, false},
        {"a link to a large file elsewhere", Old::link_to_large, false},
        {"a second name of a large file elsewhere", Old::second_name_of_large, false},
        {"the output folder is a link to a folder of large files", Old::folder_is_link, true},
    };
    // No space is free, so whether a run is accepted depends only on what emptying its folder
    // gives back.
    const auto query = [](std::string_view) { return std::optional<std::uintmax_t>(0); };
    for (const auto& c : cases) {
        LabelRun run;
        test::write_fixture_workbook(run.workbook, {{"S", {label_headings, label_row("1", "E1", "K1", 2.0, 3.0),
                                                           label_row("2", "E2", "K2", 40.0, 1.0)}}});
        // 1 MiB is more than these four small documents and labels.json need; the 16 KiB of the
        // small case is less.
        const std::string large(1u << 20, 'x');
        const auto elsewhere = run.temp.path() / "elsewhere";
        std::filesystem::create_directories(elsewhere);
        { std::ofstream(elsewhere / "large.docx") << large; }
        // Emptying a linked output folder removes the files it leads to, so their size counts. A
        // link inside the folder is different: removing it frees only the link.
        if (c.old == Old::folder_is_link) {
            std::filesystem::create_directory_symlink(elsewhere, run.out_path());
        } else {
            // The old file lies in a subfolder, so the sum has to go below the top level.
            std::filesystem::create_directories(run.out_path() / "eski");
            const auto old_file = run.out_path() / "eski" / "K9_1_1.docx";
            switch (c.old) {
                case Old::large: std::ofstream(old_file) << large; break;
                case Old::small: std::ofstream(old_file) << large.substr(0, 16 * 1024); break;
                case Old::link_to_large: std::filesystem::create_symlink(elsewhere / "large.docx", old_file); break;
                case Old::second_name_of_large:
                    // A hard link is a second name for the same data. Removing one name frees
                    // nothing while the other remains.
                    std::filesystem::create_hard_link(elsewhere / "large.docx", old_file);
                    break;
                case Old::folder_is_link: break;
            }
        }
        const auto before = folder_contents(run.out_path());
        const auto result = write_barcode_labels(run.workbook, run.out, false, query);
        if (c.accepted) {
            ASSERT_TRUE(result.has_value()) << c.label << ": " << result.error();
            // 2 times 3 labels from the first row and 40 times 1 from the second make 46, in four
            // documents.
            EXPECT_TRUE(result->starts_with("2 satır işlendi, 46 barkod etiketi")) << *result;
            // The complete list shows that the old contents, subfolder included, are gone after an
            // accepted run.
            EXPECT_EQ(folder_names(run.out_path()), (std::set<std::string>{"K1_1_3.docx", "K1_2_3.docx", "K1_3_3.docx",
                                                                           "K2_1_1.docx", "labels.json"}));
            continue;
        }
        ASSERT_FALSE(result.has_value()) << c.label;
        EXPECT_TRUE(result.error().starts_with(
            "Barkod etiketleri için diskte yeterli boş yer yok; hiçbir dosya yazılmadı.\nKlasör: " + run.out))
            << result.error();
        EXPECT_EQ(folder_contents(run.out_path()), before) << c.label;
        // The file outside the folder must survive the refusal whether a link or a second name
        // leads to it.
        EXPECT_EQ(test::read_text(elsewhere / "large.docx"), large) << c.label;
    }
}

// An output folder often does not exist yet when its space is asked for, so the question must go
// to a parent. A relative path with no existing part has to be answered too, from the current
// folder.
TEST(FreeSpaceFor, AsksTheNearestExistingFolder) {
    TempFolder temp;
    const auto here = free_space_for(temp.path().string());
    ASSERT_TRUE(here.has_value());
    EXPECT_GT(*here, 0u);
    EXPECT_TRUE(free_space_for((temp.path() / "yok" / "alt").string()).has_value());
    EXPECT_TRUE(free_space_for("yok/alt").has_value());
}

}  // namespace
}  // namespace varduna::sevk
