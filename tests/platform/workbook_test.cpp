/*
 * Feeds Workbook with packages built in memory or written by libxlsxwriter and compares the cells,
 * their positions and the error texts. Tests take a set of named XML parts from workbook_parts,
 * change some of them, zip them and open the result; range then reads one sheet. Opening judges
 * the container, the relationships and the sheet list, while shared strings are read by range, so
 * a workbook can open well and still fail on one sheet. Later tests cover size limits, budgets
 * shared between workbooks and random damage, and the last one runs the separate dump program.
 */
#include "platform/workbook.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <random>
#include <xlsxwriter.h>

#include "platform/workbook_number_format.hpp"
#include "platform/zip_builder.hpp"
#include "support/temp_folder.hpp"

namespace varduna::platform {
namespace {

namespace fs = std::filesystem;
using testing::Parts;

// These short makers let the expected tables below read like the sheets they describe. D and S
// both take a double but make different kinds: a plain decimal and a date serial.
Cell E() { return Cell::make_empty(); }
Cell I(std::int64_t v) { return Cell::make_integer(v); }
Cell D(double v) { return Cell::make_decimal(v); }
Cell T(std::string v) { return Cell::make_text(std::move(v)); }
Cell B(bool v) { return Cell::make_boolean(v); }
Cell S(double v) { return Cell::make_serial(v); }
Cell Err(CellError e) { return Cell::make_error(e); }

// Gives failure messages a readable cell. The kind comes first because two cells may print the
// same number and still differ in kind; std::to_string writes six decimals, so 0.0025 appears as
// 0.002500 and smaller differences do not show.
std::string describe(const Cell& c) {
    switch (c.kind) {
        case CellKind::empty: return "empty";
        case CellKind::integer: return "integer " + std::to_string(c.integer);
        case CellKind::decimal: return "decimal " + std::to_string(c.number);
        case CellKind::text: return "text '" + c.text + "'";
        case CellKind::boolean: return c.boolean ? "true" : "false";
        case CellKind::date_time_serial: return "serial " + std::to_string(c.number);
        case CellKind::date_time_text: return "date-time text " + c.text;
        case CellKind::duration_text: return "duration text " + c.text;
        case CellKind::error: return std::string("error ") + std::string(error_text(c.error));
    }
    return "?";
}

void expect_range(const Range& got, std::uint32_t first_row, std::uint32_t first_column, const std::vector<Row>& rows) {
    EXPECT_EQ(got.first_row, first_row);
    EXPECT_EQ(got.first_column, first_column);
    // The size checks are assertions because the loops index both tables by the expected sizes. An
    // assertion here leaves this helper, not the test that called it.
    ASSERT_EQ(got.rows.size(), rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        ASSERT_EQ(got.rows[r].size(), rows[r].size()) << "row " << r;
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            EXPECT_EQ(got.rows[r][c], rows[r][c]) << "row " << r << " column " << c << ": got " << describe(got.rows[r][c])
                                                  << ", want " << describe(rows[r][c]);
    }
}

// Joins both steps into one result: an error from opening and an error from reading come back the
// same way, so tests that must tell the two apart call Workbook themselves. The workbook is gone
// on return, and the range must stand on its own.
std::expected<Range, std::string> read_first_sheet(const Parts& parts) {
    auto workbook = Workbook::open_memory(testing::build_package(parts));
    if (!workbook) return std::unexpected(workbook.error());
    return workbook->range(std::size_t{0});
}

using test_support::TempFolder;

// ---- a workbook written by libxlsxwriter --------------------------------------------------

TEST(Workbook, ReadsWhatLibxlsxwriterWrites) {
    TempFolder folder;
    const fs::path path = folder.path() / "written.xlsx";
    lxw_workbook* book = workbook_new(path.c_str());
    lxw_worksheet* first = workbook_add_worksheet(book, "Liste");
    workbook_add_worksheet(book, "Boş");
    lxw_worksheet* third = workbook_add_worksheet(book, "Üçüncü");
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "dd.mm.yyyy");
    lxw_format* builtin_date = workbook_add_format(book);
    // A built-in format is referred to by its number, unlike the custom one above, which carries a
    // format code; the reader has to recognise both as dates.
    format_set_num_format_index(builtin_date, 14);
    lxw_format* elapsed = workbook_add_format(book);
    format_set_num_format(elapsed, "[h]:mm");
    lxw_format* two_places = workbook_add_format(book);
    format_set_num_format(two_places, "0.00");
    lxw_format* quoted_d = workbook_add_format(book);
    // The d stands inside quotes and is literal text, so the 5 written with this format must stay
    // an integer.
    format_set_num_format(quoted_d, "0\" d\"");

    // The used range starts at C3 and has a hole in row 6.
    worksheet_write_string(first, 2, 2, "Kod", nullptr);
    worksheet_write_number(first, 2, 3, 42, nullptr);
    worksheet_write_number(first, 2, 4, 2.5, nullptr);
    worksheet_write_number(first, 2, 5, -7, nullptr);
    worksheet_write_boolean(first, 3, 2, 1, nullptr);
    // A formula is stored with its last result, here 2 and "ab". The reader returns that stored
    // result and does not calculate.
    worksheet_write_formula_num(first, 3, 3, "=1+1", nullptr, 2);
    worksheet_write_formula_str(first, 3, 4, "=\"a\"&\"b\"", nullptr, "ab");
    lxw_datetime day = {2024, 3, 5, 0, 0, 0};
    // 1 January 2024 is serial 45292; 31 days of January, 29 of February and 4 more give 45356 for
    // 5 March.
    worksheet_write_datetime(first, 3, 5, &day, date);
    worksheet_write_number(first, 4, 2, 45678, builtin_date);
    worksheet_write_number(first, 4, 3, 1.5, elapsed);
    // The number format shows two places, but the stored number is 3, so the cell reads as an
    // integer.
    worksheet_write_number(first, 4, 4, 3.0, two_places);
    worksheet_write_number(first, 4, 5, 5, quoted_d);
    worksheet_write_number(first, 6, 2, 1e20, nullptr);
    worksheet_write_number(first, 6, 3, 0.1, nullptr);
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_rich_string_tuple plain = {nullptr, const_cast<char*>("Ka")};
    lxw_rich_string_tuple strong = {bold, const_cast<char*>("lem")};
    // libxlsxwriter expects the list of runs to end with a null pointer. The two runs, one plain
    // and one bold, must read as the single text "Kalem".
    lxw_rich_string_tuple* runs[] = {&plain, &strong, nullptr};
    worksheet_write_rich_string(first, 7, 2, runs, nullptr);
    worksheet_write_blank(first, 9, 9, two_places);  // styled but empty: outside the range
    worksheet_write_string(third, 0, 0, "son", nullptr);
    // Closing is what writes the file and frees the book with its sheets and formats, so it has to
    // come before the file is opened for reading.
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);

    const auto workbook = Workbook::open(path);
    ASSERT_TRUE(workbook.has_value()) << workbook.error();
    EXPECT_EQ(workbook->sheet_names(), (std::vector<std::string>{"Liste", "Boş", "Üçüncü"}));

    const auto range = workbook->range("Liste");
    ASSERT_TRUE(range.has_value()) << range.error();
    // Positions count from 0, so C3 is row 2, column 2. The range spans columns C to F and rows 3
    // to 8; shorter rows are filled up with empty cells.
    expect_range(*range, 2, 2,
                 {{T("Kod"), I(42), D(2.5), I(-7)},
                  {B(true), I(2), T("ab"), S(45356)},
                  {S(45678), S(1.5), I(3), I(5)},
                  {E(), E(), E(), E()},
                  {D(1e20), D(0.1), E(), E()},
                  {T("Kalem"), E(), E(), E()}});

    const auto empty = workbook->range(std::size_t{1});
    ASSERT_TRUE(empty.has_value()) << empty.error();
    EXPECT_TRUE(empty->rows.empty());
    // A sheet without values is no error: it gives a range with no rows and width 0.
    EXPECT_EQ(empty->width(), 0u);
    expect_range(workbook->range(2).value(), 0, 0, {{T("son")}});

    EXPECT_EQ(workbook->range("Yok").error(), "sheet not found: Yok");
    // A missing name is quoted as given, while a missing index is reported counted from 1: index 3
    // appears as #4.
    EXPECT_EQ(workbook->range(std::size_t{3}).error(), "sheet not found: #4");
}

// ---- sheets made by hand --------------------------------------------------------------------

const std::string sheet_ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// Wraps ready-made XML items into a shared string table; a cell of type s refers to an item by its
// position, counted from 0.
std::string sst(const std::string& items) { return "<sst xmlns=\"" + sheet_ns + "\">" + items + "</sst>"; }

TEST(Workbook, LaysOutCellsWhereverTheyStand) {
    // first_row and first_column count from 0 and mark the corner of the smallest rectangle around
    // the cells with values. Values at B5 and C2 alone give a start of 1, 1 and a table of four
    // rows by two columns.
    struct Case {
        const char* label;
        std::string sheet_data;
        std::uint32_t first_row, first_column;
        std::vector<Row> rows;
    } cases[] = {
        {"cells without r follow the previous cell, rows without r the previous row",
         R"(<row><c><v>1</v></c><c><v>2</v></c></row><row r="3"><c r="B3"><v>3</v></c><c><v>4</v></c></row><row><c><v>5</v></c></row>)",
         0, 0, {{I(1), I(2), E()}, {E(), E(), E()}, {E(), I(3), I(4)}, {I(5), E(), E()}}},
        {"rows out of order; a later cell at the same place wins",
         R"(<row r="5"><c r="B5"><v>5</v></c></row><row r="2"><c r="C2"><v>2</v></c><c r="C2"><v>9</v></c></row>)",
         1, 1, {{E(), I(9)}, {E(), E()}, {E(), E()}, {I(5), E()}}},
        {"the cell's reference wins over its row's",
         R"(<row r="1"><c r="D4"><v>1</v></c></row>)", 3, 3, {{I(1)}}},
        {"blank and uncalculated cells hold no value",
         R"(<row r="1"><c r="A1" s="1"/><c r="B1"><f>A1*2</f></c><c r="C1" t="str"><f>X</f><v></v></c><c r="D1"><v>7</v></c></row>)",
         0, 3, {{I(7)}}},
        {"the last cell of the sheet alone", R"(<row r="1048576"><c r="XFD1048576"><v>1</v></c></row>)", 1048575, 16383, {{I(1)}}},
        {"no cells at all", R"(<row r="4"/>)", 0, 0, {}},
        {"cells given right to left, in rows of different spans",
         R"(<row r="1"><c r="F1"><v>6</v></c><c r="E1"><v>5</v></c><c r="C1"><v>3</v></c><c r="B1"><v>2</v></c></row>)"
         R"(<row r="2"><c r="G2"><v>7</v></c><c r="F2"><v>6</v></c><c r="E2"><v>5</v></c><c r="D2"><v>4</v></c><c r="A2"><v>1</v></c></row>)"
         R"(<row r="3"><c r="D3"><v>4</v></c><c r="C3"><v>3</v></c></row>)",
         0, 0, {{E(), I(2), I(3), E(), I(5), I(6), E()}, {I(1), E(), E(), I(4), I(5), I(6), I(7)}, {E(), E(), I(3), I(4), E(), E(), E()}}},
        {"comments, processing instructions, odd spacing and single quotes",
         "<!-- a <c> in a comment --><row r = '2' >\n<?pi <c r=\"A1\"><v>9</v></c>?><c\tr=\"B2\" ><v >1</v ></c\n>"
         "<c r='C2'><!-- x --><v>2</v><extLst><ext><c><v>3</v></c></ext></extLst></c></row >",
         1, 1, {{I(1), I(2)}}},
    };
    for (const auto& c : cases) {
        // Adds the label to any failure in this round, including failures reported from inside
        // expect_range.
        SCOPED_TRACE(c.label);
        const auto range = read_first_sheet(testing::workbook_parts({{"S", testing::sheet_xml(c.sheet_data)}}));
        ASSERT_TRUE(range.has_value()) << range.error();
        expect_range(*range, c.first_row, c.first_column, c.rows);
    }
}

TEST(Workbook, ReadsEveryCellType) {
    // The items cover escaped characters, rich text, CDATA and an empty text. &#x130; and &#305;
    // are İ and ı, one given in hexadecimal and one in decimal. The phonetic text in rPh is a
    // reading aid and must not join the cell's text.
    const std::string shared = sst(
        R"(<si><t>a &amp; b &lt;&#x130;&#305;&gt;</t></si>)"
        R"(<si><r><t>Ka</t></r><r><rPr><b/></rPr><t xml:space="preserve">lem </t></r><rPh sb="0" eb="1"><t>カ</t></rPh><phoneticPr fontId="1"/></si>)"
        R"(<si><t><![CDATA[<x> & ]]></t></si><si><t/></si>)");
    // Among the errors, #GETTING_DATA and #DATA! give the same error value, and #SPILL!, which has
    // none of its own, stays as text. Values of type d are split by their form: one starting with
    // PT is a duration.
    const std::string sheet_data =
        R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c><c r="D1" t="s"><v>3</v></c></row>)"
        R"(<row r="2"><c r="A2" t="inlineStr"><is><r><t>In</t></r><r><rPr/><t>line</t></r><rPh><t>x</t></rPh></is></c>)"
        R"(<c r="B2" t="inlineStr"><is><t>düz</t></is></c><c r="C2" t="str"><f>"f"&amp;"x"</f><v>fx</v></c><c r="D2" t="b"><v>1</v></c><c r="E2" t="b"><v>0</v></c></row>)"
        R"(<row r="3"><c r="A3" t="e"><v>#DIV/0!</v></c><c r="B3" t="e"><v>#N/A</v></c><c r="C3" t="e"><v>#NAME?</v></c>)"
        R"(<c r="D3" t="e"><v>#NULL!</v></c><c r="E3" t="e"><v>#NUM!</v></c><c r="F3" t="e"><v>#REF!</v></c><c r="G3" t="e"><v>#VALUE!</v></c>)"
        R"(<c r="H3" t="e"><v>#DATA!</v></c><c r="I3" t="e"><v>#GETTING_DATA</v></c><c r="J3" t="e"><f>X</f><v>#SPILL!</v></c></row>)"
        R"(<row r="4"><c r="A4" t="d"><v>2024-03-05T10:00:00</v></c><c r="B4" t="d"><v>PT1H30M</v></c><c r="C4" t="n"><v>1</v></c></row>)";
    const auto range = read_first_sheet(testing::workbook_parts({{"S", testing::sheet_xml(sheet_data)}}, shared));
    ASSERT_TRUE(range.has_value()) << range.error();
    using enum CellError;
    // Row 3 reaches column J, so each row has ten cells and the shorter ones are padded.
    expect_range(*range, 0, 0,
                 {{T("a & b <İı>"), T("Kalem "), T("<x> & "), T(""), E(), E(), E(), E(), E(), E()},
                  {T("Inline"), T("düz"), T("fx"), B(true), B(false), E(), E(), E(), E(), E()},
                  {Err(div0), Err(na), Err(name), Err(null), Err(num), Err(ref), Err(value), Err(data), Err(data), T("#SPILL!")},
                  {Cell::make_date_time_text("2024-03-05T10:00:00"), Cell::make_duration_text("PT1H30M"), I(1), E(), E(), E(), E(), E(), E(), E()}});
}

// Line ends as an XML processor reads them (openpyxl reads the same): CR LF and a CR alone are LF
// in texts, white space in attribute values is a space, and references keep their characters.
TEST(Workbook, NormalisesLineEndsAsXmlDoes) {
    struct Case {
        std::string raw;
        std::string text;
    } cases[] = {
        {"a\r\nb", "a\nb"},
        {"a\rb", "a\nb"},
        {"a\r\r\nb\r", "a\n\nb\n"},
        {"a\n\rb", "a\n\nb"},
        {"a&#13;b", "a\rb"},
        {"a&#xD;&#10;b", "a\r\nb"},
        {"a&#13;\nb", "a\r\nb"},
        {"a\r&amp;\nb", "a\n&\nb"},
        {"x\t\ny", "x\t\ny"},
        {"<![CDATA[c\r\nd\re]]>", "c\nd\ne"},
    };
    std::string shared, shared_row = R"(<row r="1">)", inline_row = R"(<row r="2">)";
    // Each raw text is placed twice, as a shared string and inline, in the same column of two
    // rows. Shared and inline texts must come out alike, so one expected text serves both.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        shared += "<si><t>" + cases[i].raw + "</t></si>";
        shared_row += "<c t=\"s\"><v>" + std::to_string(i) + "</v></c>";
        inline_row += "<c t=\"inlineStr\"><is><r><t>" + cases[i].raw + "</t></r></is></c>";
    }
    auto parts = testing::workbook_parts({{"S", testing::sheet_xml(shared_row + "</row>" + inline_row + "</row>")}}, sst(shared));
    const std::string sheet_entry = R"(<sheet name="S" )";
    // Renames the sheet to test attribute values, where the rule differs: a raw CR LF becomes one
    // space and a raw tab or LF one space each, while &#13;, &#10; and &#9; keep their characters.
    parts["xl/workbook.xml"].replace(parts["xl/workbook.xml"].find(sheet_entry), sheet_entry.size(),
                                     "<sheet name=\"S\r\nT\tU\nV&#13;W&#10;X&#9;Y\" ");
    const auto workbook = Workbook::open_memory(testing::build_package(parts));
    ASSERT_TRUE(workbook.has_value()) << workbook.error();
    EXPECT_EQ(workbook->sheet_names(), std::vector<std::string>{"S T U V\rW\nX\tY"});
    const auto range = workbook->range(std::size_t{0});
    ASSERT_TRUE(range.has_value()) << range.error();
    ASSERT_EQ(range->rows.size(), 2u);
    // One column for each case; a lost or added cell would shift the texts against their expected
    // values.
    ASSERT_EQ(range->width(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].raw);
        EXPECT_EQ(range->rows[0][i], T(cases[i].text)) << "shared: " << describe(range->rows[0][i]);
        EXPECT_EQ(range->rows[1][i], T(cases[i].text)) << "inline: " << describe(range->rows[1][i]);
    }
}

TEST(Workbook, TellsIntegersFromDecimals) {
    // The written form decides the kind: digits with an optional sign are an integer as long as
    // they fit 64 bits. 9223372036854775807 fits, one more becomes a decimal, and so do 3.0 and
    // 1E+20. -0 is a decimal because an integer cannot keep its sign.
    struct Case {
        const char* text;
        Cell cell;
    } cases[] = {
        {"42", I(42)},
        {"-7", I(-7)},
        {"007", I(7)},
        {"9223372036854775807", I(INT64_MAX)},
        {"-9223372036854775808", I(INT64_MIN)},
        {"9223372036854775808", D(9223372036854775808.0)},
        {"12345678901234567890", D(12345678901234567890.0)},
        {"3.0", D(3.0)},
        {"1E+20", D(1e20)},
        {"2.5E-3", D(0.0025)},
        {"0.1", D(0.1)},
        {"-0", D(-0.0)},
    };
    std::string row = R"(<row r="1">)";
    // The cells carry no reference, so each follows the one before it and case i lands in column
    // i.
    for (const auto& c : cases) row += "<c><v>" + std::string(c.text) + "</v></c>";
    const auto range = read_first_sheet(testing::workbook_parts({{"S", testing::sheet_xml(row + "</row>")}}));
    ASSERT_TRUE(range.has_value()) << range.error();
    ASSERT_EQ(range->width(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].text);
        EXPECT_EQ(range->rows[0][i], cases[i].cell) << describe(range->rows[0][i]);
        // -0.0 and 0.0 compare equal, so the sign needs a check of its own.
        EXPECT_EQ(std::signbit(range->rows[0][i].number), std::signbit(cases[i].cell.number));
    }
}

TEST(Workbook, NumbersWithDateFormatsAreSerials) {
    // cellStyleXfs come first and must not be taken for cellXfs; built-in 22 is redefined as a
    // number format; the number format of a conditional format (dxf) is no cell's format.
    const std::string styles = "<styleSheet xmlns=\"" + sheet_ns + "\">" +
                               R"(<numFmts count="6"><numFmt numFmtId="164" formatCode="dd.mm.yyyy"/>)"
                               R"(<numFmt numFmtId="165" formatCode="#,##0.00 &quot;d&quot;"/><numFmt numFmtId="166" formatCode="[h]:mm"/>)"
                               R"(<numFmt numFmtId="167" formatCode="[Red]0.00"/><numFmt numFmtId="168" formatCode="yyyy\-mm"/><numFmt numFmtId="22" formatCode="0.0"/></numFmts>)"
                               R"(<cellStyleXfs count="2"><xf numFmtId="14"/><xf numFmtId="14"/></cellStyleXfs>)"
                               R"(<cellXfs count="9"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="165"/>)"
                               R"(<xf numFmtId="166"/><xf numFmtId="167"/><xf numFmtId="47"/><xf numFmtId="2"/><xf numFmtId="168"/><xf numFmtId="22"/></cellXfs>)"
                               R"(<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>)"
                               R"(<dxfs count="1"><dxf><numFmt numFmtId="164" formatCode="0.00"/></dxf></dxfs></styleSheet>)";
    std::string row = R"(<row r="1">)";
    // Puts the same number under styles 0 to 10, so any difference in the result comes from the
    // style. Style 2 leads to format 164, dd.mm.yyyy, and gives a serial; style 9 leads to the
    // redefined 22, 0.0, and stays an integer.
    for (int s = 0; s <= 10; ++s) row += "<c s=\"" + std::to_string(s) + "\"><v>45678</v></c>";
    const auto range = read_first_sheet(testing::workbook_parts({{"S", testing::sheet_xml(row + "</row>")}}, {}, styles));
    ASSERT_TRUE(range.has_value()) << range.error();
    // Style 10 does not exist: the number stays a number.
    expect_range(*range, 0, 0,
                 {{I(45678), S(45678), S(45678), I(45678), S(45678), I(45678), S(45678), I(45678), S(45678), I(45678), I(45678)}});
}

TEST(NumberFormat, FindsDateAndTimeTokensOutsideLiterals) {
    // The codes that are no dates hide a date letter where it does not count: in quotes, after a
    // backslash, after _ or *, or within a colour or currency bracket. A bracket such as [hh] is
    // different, since it shows elapsed time and makes the format a time.
    struct Case {
        std::string_view code;
        bool date;
    } cases[] = {
        {"dd.mm.yyyy", true}, {"h:mm AM/PM", true}, {"[$-41F]d mmmm yyyy", true}, {"[hh]", true}, {"[ss].00", true},
        {"mm:ss", true},      {"General", false},   {"0.00", false},            {"#,##0 \"days\"", false},
        {"[Red]0.0", false},  {"0\\d", false},      {"0_m", false},             {"*y0", false},
        {"[$TL-41F] #,##0.00", false}, {"0.00E+00", false}, {"@", false}, {"\"unclosed d", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_date_format_code(c.code), c.date) << c.code;
    // The numbers test the edges of the built-in date ranges: 14 to 22 and 45 to 47 count as
    // dates, their neighbours 13, 23, 44 and 48 do not.
    for (std::uint32_t id : {14u, 18u, 22u, 45u, 47u}) EXPECT_TRUE(is_builtin_date_format(id)) << id;
    for (std::uint32_t id : {0u, 1u, 13u, 23u, 44u, 48u, 49u}) EXPECT_FALSE(is_builtin_date_format(id)) << id;
}

TEST(Workbook, ReadsPrefixedElementsAndAbsoluteTargets) {
    // Starts from a package without sheets and replaces the parts that matter, so that prefixes,
    // relationship types and targets can be chosen freely.
    auto parts = testing::workbook_parts({});
    parts["_rels/.rels"] = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                           R"(<Relationship Id="a" Type="http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument" Target="/xl/workbook.xml"/>)"
                           R"(</Relationships>)";
    // Elements carry the prefix x and the relationship id the prefix rel, so names must be matched
    // by their local part or namespace and not by the usual spelling. The chart sheet comes first
    // to show that it does not shift the worksheet.
    parts["xl/workbook.xml"] = "<x:workbook xmlns:x=\"" + sheet_ns +
                               R"(" xmlns:rel="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><x:sheets>)"
                               R"(<x:sheet name="Grafik" sheetId="2" rel:id="c1"/><x:sheet name="A &amp; B" sheetId="1" rel:id="s1"/>)"
                               R"(</x:sheets></x:workbook>)";
    // A target with a leading slash counts from the package root, others from the folder of the
    // workbook part: "./strings/../sst.xml" becomes xl/sst.xml, where the table is stored below.
    parts["xl/_rels/workbook.xml.rels"] =
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="s1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/xl/worksheets/data.xml"/>)"
        R"(<Relationship Id="c1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/chartsheet" Target="chartsheets/sheet1.xml"/>)"
        R"(<Relationship Id="t1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="./strings/../sst.xml"/>)"
        R"(</Relationships>)";
    parts["xl/sst.xml"] = sst("<si><t>bir</t></si>");
    // The stated dimension A1:Z99 must have no effect; the range follows the one cell with a value
    // and starts at B2.
    parts["xl/worksheets/data.xml"] = "<x:worksheet xmlns:x=\"" + sheet_ns +
                                      R"("><x:dimension ref="A1:Z99"/><x:sheetData><x:row r="2"><x:c r="B2" t="s"><x:v>0</x:v></x:c></x:row>)"
                                      R"(</x:sheetData></x:worksheet>)";
    auto workbook = Workbook::open_memory(testing::build_package(parts));
    ASSERT_TRUE(workbook.has_value()) << workbook.error();
    // The chart sheet is listed in the workbook but holds no cells, so it does not appear among
    // the names.
    EXPECT_EQ(workbook->sheet_names(), std::vector<std::string>{"A & B"});
    expect_range(workbook->range("A & B").value(), 1, 1, {{T("bir")}});
}

TEST(Workbook, ReadsSharedStringsAndStylesOnlyWhenNeeded) {
    // Broken shared strings and styles do not matter to a sheet without strings or numbers.
    auto parts = testing::workbook_parts({{"Yazi", testing::sheet_xml(R"(<row r="1"><c t="inlineStr"><is><t>x</t></is></c></row>)")},
                                          {"Sayi", testing::sheet_xml(R"(<row r="1"><c t="s"><v>0</v></c></row>)")}},
                                         "<sst><si>", "<styleSheet>");
    auto workbook = Workbook::open_memory(testing::build_package(parts));
    // Opening must succeed although both parts are broken; the fault shows only when a sheet uses
    // the table.
    ASSERT_TRUE(workbook.has_value()) << workbook.error();
    expect_range(workbook->range("Yazi").value(), 0, 0, {{T("x")}});
    EXPECT_EQ(workbook->range("Sayi").error(), "broken XML in workbook part: xl/sharedStrings.xml");
    // The second reading must fail just like the first. A failed load must not leave an empty
    // table behind that later calls take for a good one.
    EXPECT_EQ(workbook->range("Sayi").error(), "broken XML in workbook part: xl/sharedStrings.xml");
}

// ---- input that must be refused -------------------------------------------------------------

std::string nested(std::size_t depth) {
    std::string out;
    for (std::size_t i = 0; i < depth; ++i) out += "<a>";
    for (std::size_t i = 0; i < depth; ++i) out += "</a>";
    return out;
}

TEST(Workbook, RefusesBrokenPackagesWhenOpening) {
    // Takes a sound package and applies one change, so the expected error can be traced to that
    // change alone.
    const auto with = [](std::function<void(Parts&)> change) {
        auto parts = testing::workbook_parts({{"S", testing::sheet_xml("")}});
        change(parts);
        return parts;
    };
    struct Case {
        const char* label;
        Parts parts;
        std::string error;
    } cases[] = {
        {"no package relationships", with([](Parts& p) { p.erase("_rels/.rels"); }), "workbook part missing: _rels/.rels"},
        {"no workbook relationships", with([](Parts& p) { p.erase("xl/_rels/workbook.xml.rels"); }),
         "workbook part missing: xl/_rels/workbook.xml.rels"},
        {"no workbook part", with([](Parts& p) { p.erase("xl/workbook.xml"); }), "workbook part missing: xl/workbook.xml"},
        {"no office document relationship",
         with([](Parts& p) { p["_rels/.rels"] = "<Relationships/>"; }), "workbook part missing: workbook"},
        {"no sheet part", with([](Parts& p) { p.erase("xl/worksheets/sheet1.xml"); }), "workbook part missing: xl/worksheets/sheet1.xml"},
        {"sheet without relationship", with([](Parts& p) { p["xl/_rels/workbook.xml.rels"] = "<Relationships/>"; }),
         "workbook part missing: sheet S"},
        {"broken workbook XML", with([](Parts& p) { p["xl/workbook.xml"] = "<workbook><sheets></workbook>"; }),
         "broken XML in workbook part: xl/workbook.xml"},
        {"deeply nested relationships", with([](Parts& p) { p["_rels/.rels"] = nested(100'000); }),
         "broken XML in workbook part: _rels/.rels"},
        // Names quoted in a message are cut: a workbook can make them as long as itself.
        {"a long-named sheet without relationship",
         with([](Parts& p) {
             // The 8 is the length of name="S". The name itself is cut after 200 characters, not
             // counting the words "sheet " before it in the message.
             p["xl/_rels/workbook.xml.rels"] = "<Relationships/>";
             p["xl/workbook.xml"].replace(p["xl/workbook.xml"].find("name=\"S\""), 8, "name=\"" + std::string(300, 'S') + "\"");
         }),
         "workbook part missing: sheet " + std::string(200, 'S') + "…"},
        {"a missing sheet part of a long name",
         with([](Parts& p) {
             auto& relationships = p["xl/_rels/workbook.xml.rels"];
             // Replaces the ten characters of sheet1.xml. Here the path as a whole is cut to 200:
             // "xl/worksheets/" takes 14 and leaves 186 for the long name.
             relationships.replace(relationships.find("sheet1.xml"), 10, std::string(300, 'x'));
         }),
         "workbook part missing: xl/worksheets/" + std::string(186, 'x') + "…"},
        {"a second sheet part whose name differs only in letter case",
         with([](Parts& p) { p["XL/WORKSHEETS/SHEET1.XML"] = testing::sheet_xml("<row><c><v>1</v></c></row>"); }),
         "damaged or truncated workbook file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto workbook = Workbook::open_memory(testing::build_package(c.parts));
        ASSERT_FALSE(workbook.has_value());
        EXPECT_EQ(workbook.error(), c.error);
    }
    // The first four bytes are a zip signature, so this counts as a damaged archive; the next line
    // has no such signature and is not taken for a workbook at all.
    EXPECT_EQ(Workbook::open_memory({'P', 'K', 3, 4, 0, 0}).error(), "damaged or truncated workbook file");
    EXPECT_EQ(Workbook::open_memory({'<', 'x', '/', '>'}).error(), "not a workbook file");
    // The rest of the message is the system's own text, so only its beginning is compared.
    EXPECT_TRUE(Workbook::open("/nonexistent/varduna.xlsx").error().starts_with("cannot read the workbook file"));
}

std::string column_name(std::uint32_t column) {
    std::string letters;
    // Column letters count from A to Z without a zero digit, hence the c - 1 in both steps. For
    // column 63, c is 64: 63 % 26 is 11, giving L, then c becomes 2 and gives B, so the name is
    // BL.
    for (std::uint32_t c = column + 1; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    return letters;
}

std::string many_attributes(std::size_t count) {
    std::string out;
    // The names differ, a0, a1 and so on, so the tag cannot be refused for a repeated attribute;
    // the number of attributes is what counts.
    for (std::size_t i = 0; i < count; ++i) out += " a" + std::to_string(i) + "=\"\"";
    return out;
}

TEST(Workbook, RefusesBrokenSheets) {
    const std::string part = " (xl/worksheets/sheet1.xml)";
    const std::string broken = "broken XML in workbook part: xl/worksheets/sheet1.xml";
    // Two kinds of error are expected. Faulty XML is reported by the part's name; a cell that can
    // be parsed but has a bad place or value is reported by its reference. A cell without a
    // reference is named by its counted place, so the one of type zz is A1.
    struct Case {
        const char* label;
        std::string sheet;
        std::string error;
    } cases[] = {
        {"unclosed element", testing::sheet_xml("<row r=\"1\"><c><v>1</v></c>"), broken},
        {"mismatched end tag", testing::sheet_xml("<row><c><v>1</c></v></row>"), broken},
        {"unknown entity", testing::sheet_xml("<row><c t=\"str\"><v>&nbsp;</v></c></row>"), broken},
        {"bad character reference", testing::sheet_xml("<row><c t=\"str\"><v>&#xD800;</v></c></row>"), broken},
        {"unquoted attribute", testing::sheet_xml("<row r=1><c><v>1</v></c></row>"), broken},
        {"document type", "<!DOCTYPE x [<!ENTITY a \"aaaa\">]>" + testing::sheet_xml(""), broken},
        {"text after the root", testing::sheet_xml("") + "tail", broken},
        {"cut off", testing::sheet_xml("<row><c><v>1</v></c></row>").substr(0, 120), broken},
        {"deep nesting", testing::sheet_xml("<row><c>" + nested(1'000'000) + "</c></row>"), broken},
        {"column past XFD", testing::sheet_xml(R"(<row><c r="XFE1"><v>1</v></c></row>)"), "unreadable cell: XFE1" + part},
        {"row 0", testing::sheet_xml(R"(<row><c r="A0"><v>1</v></c></row>)"), "unreadable cell: A0" + part},
        {"row past the last", testing::sheet_xml(R"(<row r="1048577"><c><v>1</v></c></row>)"), "unreadable cell: row 1048577" + part},
        {"a cell reference of 300 letters", testing::sheet_xml("<row><c r=\"" + std::string(300, 'A') + "1\"><v>1</v></c></row>"),
         "unreadable cell: " + std::string(200, 'A') + "…" + part},
        {"a row number of 300 digits", testing::sheet_xml("<row r=\"" + std::string(300, '9') + "\"><c><v>1</v></c></row>"),
         "unreadable cell: row " + std::string(200, '9') + "…" + part},
        {"a range of the whole sheet", testing::sheet_xml(R"(<row><c r="A1"><v>1</v></c><c r="XFD1048576"><v>1</v></c></row>)"),
         "sheet too large: xl/worksheets/sheet1.xml"},
        {"shared string past the table", testing::sheet_xml(R"(<row><c t="s"><v>1</v></c></row>)"), "unreadable cell: A1" + part},
        {"boolean 2", testing::sheet_xml(R"(<row><c r="C2" t="b"><v>2</v></c></row>)"), "unreadable cell: C2" + part},
        {"number text", testing::sheet_xml(R"(<row><c r="B1"><v>12abc</v></c></row>)"), "unreadable cell: B1" + part},
        {"unknown type", testing::sheet_xml(R"(<row><c t="zz"><v>1</v></c></row>)"), "unreadable cell: A1" + part},
        // Bytes that are not UTF-8 would otherwise travel on into slips and replies.
        {"bytes that are not UTF-8", testing::sheet_xml("<row><c t=\"inlineStr\"><is><t>a\xff\xfe</t></is></c></row>"), broken},
        {"a cut-off character", testing::sheet_xml("<row><c t=\"str\"><v>\xc3</v></c></row>"), broken},
        {"a tag with thousands of attributes", testing::sheet_xml("<row><c" + many_attributes(5000) + "><v>1</v></c></row>"), broken},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The shared table holds a single item, so index 0 is valid and index 1 is just past the
        // end.
        const auto range = read_first_sheet(testing::workbook_parts({{"S", c.sheet}}, sst("<si><t>x</t></si>")));
        ASSERT_FALSE(range.has_value());
        EXPECT_EQ(range.error(), c.error);
    }
}

// A NUL byte is no XML character; writers would cut the text short at it.
TEST(Workbook, RefusesNulBytesAsBrokenXml) {
    using namespace std::string_literals;
    const std::string sheet_part = "broken XML in workbook part: xl/worksheets/sheet1.xml";
    const std::string strings_part = "broken XML in workbook part: xl/sharedStrings.xml";
    // The s suffix keeps the text after the NUL. The literals are split after \0 because a
    // following digit would be read as part of the octal escape: "\0456" would be the character
    // \045 and a 6.
    struct Case {
        const char* label;
        std::string sheet_data;
        std::string shared;
        std::string error;
    } cases[] = {
        {"in an inline string", "<row><c t=\"inlineStr\"><is><t>NULA\0one</t></is></c></row>"s, "<si><t>x</t></si>", sheet_part},
        {"in a value", "<row><c t=\"str\"><v>K123\0" "456</v></c></row>"s, "<si><t>x</t></si>", sheet_part},
        {"in an attribute", "<row><c r=\"A1\0\"><v>1</v></c></row>"s, "<si><t>x</t></si>", sheet_part},
        {"in a shared string", R"(<row><c t="s"><v>0</v></c></row>)", "<si><t>K123\0" "789</t></si>"s, strings_part},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto range = read_first_sheet(testing::workbook_parts({{"S", testing::sheet_xml(c.sheet_data)}}, sst(c.shared)));
        ASSERT_FALSE(range.has_value());
        EXPECT_EQ(range.error(), c.error);
    }
}

TEST(Workbook, RefusesOversizedParts) {
    // A sheet part that inflates past the cap is refused while inflating.
    auto parts = testing::workbook_parts({{"S", ""}});
    // The package is put together by hand, because the large part has to be compressed while the
    // others are stored as they are. The sheet's empty part is left out, so that its name occurs
    // once in the archive.
    std::vector<testing::RawEntry> entries;
    for (const auto& [name, content] : parts)
        if (name != "xl/worksheets/sheet1.xml") entries.push_back(testing::stored(name, content));
    // One byte more than the limit allows. Spaces compress to almost nothing, so the package stays
    // small and the refusal cannot come from the size of the file.
    auto bomb = testing::zstd_entry("xl/worksheets/sheet1.xml", std::string(max_workbook_bytes + 1, ' '));
    entries.push_back(bomb);
    auto workbook = Workbook::open_memory(testing::build_zip(entries));
    // Opening does not inflate the part, so the error must wait for the reading of the sheet.
    ASSERT_TRUE(workbook.has_value()) << workbook.error();
    EXPECT_EQ(workbook->range(std::size_t{0}).error(), "workbook part too large: xl/worksheets/sheet1.xml");
}

// Input that is sound XML but would cost far more than its size to hold.
TEST(Workbook, RefusesSheetsThatCostFarMoreThanTheirParts) {
    // One long shared string given to many cells: each cell holds its own copy.
    const std::string long_text(std::size_t{1} << 20, 'x');
    std::string cells;
    for (int i = 0; i < 300; ++i) cells += "<c t=\"s\"><v>0</v></c>";
    const auto range = read_first_sheet(
        testing::workbook_parts({{"S", testing::sheet_xml("<row>" + cells + "</row>")}}, sst("<si><t>" + long_text + "</t></si>")));
    ASSERT_FALSE(range.has_value());
    // This is the limit on one sheet, with a message of its own; the budget of the whole workbook
    // is reported as "workbook file too large".
    EXPECT_EQ(range.error(), "sheet too large: xl/worksheets/sheet1.xml");
}

// One long shared string taken by many cells: each cell holds a copy of its own, so each copy is
// paid for out of the workbook's budget, on every sheet and every reading.
TEST(Workbook, CellsPayForEachCopyOfASharedStringOutOfTheWorkbookBudget) {
    const std::string text(std::size_t{1} << 20, 'x');
    // Makes a sheet with the given number of cells, each of which takes the same 1 MiB string from
    // the shared table.
    const auto taking = [](int cells) {
        std::string row;
        for (int i = 0; i < cells; ++i) row += R"(<c t="s"><v>0</v></c>)";
        return testing::sheet_xml("<row>" + row + "</row>");
    };
    // Ballast sheets share one part whose stated size, counted for each of them when the workbook
    // is opened, leaves 3 MiB and a few bytes of the budget; none of them is read.
    constexpr int ballast_sheets = 63;
    // The order fixes the part names used below: Three is sheet1.xml, Four is sheet2.xml and the
    // ballast sheets start at sheet3.xml.
    std::vector<std::pair<std::string, std::string>> sheets = {{"Three", taking(3)}, {"Four", taking(4)}};
    for (int i = 0; i < ballast_sheets; ++i) sheets.emplace_back("B" + std::to_string(i), "");
    auto parts = testing::workbook_parts(sheets, sst("<si><t>" + text + "</t></si>"));
    auto& relationships = parts["xl/_rels/workbook.xml.rels"];
    // Ballast sheets 4 to 65 are pointed at sheet3.xml and lose their own parts. The sheet list
    // still names 63 ballast sheets, so the size of the one part counts 63 times.
    for (int i = 4; i < ballast_sheets + 3; ++i) {
        const std::string target = "worksheets/sheet" + std::to_string(i) + ".xml\"";
        relationships.replace(relationships.find(target), target.size(), "worksheets/sheet3.xml\"");
        parts.erase("xl/" + target.substr(0, target.size() - 1));
    }
    // The part comes back below as a compressed entry; keeping this one would put the same name
    // into the archive twice.
    parts.erase("xl/worksheets/sheet3.xml");
    const std::uint64_t left = std::uint64_t{3} << 20;
    // Takes the wanted rest and the sizes of the three parts in use off the budget and shares the
    // remainder among 63 sheets. The division rounds down, so up to 62 bytes more than 3 MiB stay
    // free.
    const std::uint64_t ballast = (max_workbook_content_bytes - left - parts["xl/worksheets/sheet1.xml"].size() -
                                   parts["xl/worksheets/sheet2.xml"].size() - parts["xl/sharedStrings.xml"].size()) / ballast_sheets;
    std::vector<testing::RawEntry> entries;
    for (const auto& [name, content] : parts) entries.push_back(testing::stored(name, content));
    const std::string empty_sheet = testing::sheet_xml("");
    // Spaces after the root element are allowed in XML, so the part can be brought to the exact
    // size and remain a sound, empty sheet.
    entries.push_back(testing::zstd_entry("xl/worksheets/sheet3.xml", empty_sheet + std::string(ballast - empty_sheet.size(), ' ')));
    const auto package = testing::build_zip(entries);
    // Turns success and failure into one text, so a single comparison covers both and a failure
    // prints the actual error.
    const auto outcome = [](const std::expected<Range, std::string>& range) { return range ? std::string("read") : range.error(); };

    // Three copies fit what is left, a second reading of them does not.
    auto workbook = Workbook::open_memory(package);
    ASSERT_TRUE(workbook.has_value()) << workbook.error();
    const auto three = workbook->range("Three");
    ASSERT_TRUE(three.has_value()) << three.error();
    EXPECT_EQ(three->rows.at(0).at(2), T(text));
    // The first range is still held and the workbook is still open, so the cost of its three
    // copies has not been given back.
    EXPECT_EQ(outcome(workbook->range("Three")), "workbook file too large");
    // Four copies do not fit at all.
    workbook = Workbook::open_memory(package);
    ASSERT_TRUE(workbook.has_value()) << workbook.error();
    // A newly opened workbook has its full budget again; four copies need 4 MiB where little more
    // than 3 MiB is left.
    EXPECT_EQ(outcome(workbook->range("Four")), "workbook file too large");
}

// Workbooks read at the same time draw what they hold from one shared budget as they read, and give
// all of it back when they close; one that would draw more than is left is refused as too large.
TEST(Workbook, DrawsWhatItHoldsFromASharedBudgetAndGivesItBack) {
    const std::string text(std::size_t{1} << 20, 'x');
    std::string row;
    for (int i = 0; i < 4; ++i) row += R"(<c t="s"><v>0</v></c>)";
    const auto package = testing::build_package(
        testing::workbook_parts({{"S", testing::sheet_xml("<row>" + row + "</row>")}}, sst("<si><t>" + text + "</t></si>")));
    const std::uint64_t whole = std::uint64_t{64} << 20;
    // The budget is declared outside the block and the workbook inside it, because the workbook
    // works through a pointer to the budget and must be gone before the final amount is checked.
    SharedBudget shared(whole);
    {
        auto workbook = Workbook::open_memory(package, &shared);
        ASSERT_TRUE(workbook.has_value()) << workbook.error();
        const auto range = workbook->range("S");
        ASSERT_TRUE(range.has_value()) << range.error();
        expect_range(*range, 0, 0, {{T(text), T(text), T(text), T(text)}});
        // The table, its part and four copies at least.
        EXPECT_LE(shared.left(), whole - 6 * text.size());
    }
    // Leaving the block destroys the workbook, and everything it drew, the copies made for the
    // range included, must be back.
    EXPECT_EQ(shared.left(), whole);

    // Three copies and the table do not fit 4 MiB; the budget is whole again afterwards.
    SharedBudget small(std::uint64_t{4} << 20);
    {
        auto workbook = Workbook::open_memory(package, &small);
        // Opening fits the small budget; it is the reading of the sheet that runs out.
        ASSERT_TRUE(workbook.has_value()) << workbook.error();
        const auto range = workbook->range("S");
        ASSERT_FALSE(range.has_value());
        EXPECT_EQ(range.error(), "workbook file too large");
    }
    EXPECT_EQ(small.left(), std::uint64_t{4} << 20);
    // Nor does the file itself fit a budget smaller than it.
    SharedBudget tiny(package.size() - 1);
    EXPECT_EQ(Workbook::open_memory(package, &tiny).error(), "workbook file too large");
    // A failed open must also return what it had drawn, to the byte.
    EXPECT_EQ(tiny.left(), package.size() - 1);
}

// The sheet parts and the dense range are what cost memory and time; both stay in proportion to
// what the workbook holds.
TEST(Workbook, RefusesSheetsThatShareOneLargePart) {
    // Every sheet names one part that inflates to 1 MiB from a few hundred bytes.
    const auto package = [](int sheets) {
        std::vector<std::pair<std::string, std::string>> names;
        for (int i = 0; i < sheets; ++i) names.emplace_back("S" + std::to_string(i), "");
        auto parts = testing::workbook_parts(names);
        auto& relationships = parts["xl/_rels/workbook.xml.rels"];
        // Sheets 2 and up are pointed at the first sheet's part, and their own parts are dropped.
        // The shared part is then added once, as a compressed entry.
        for (int i = 2; i <= sheets; ++i) {
            const std::string target = "worksheets/sheet" + std::to_string(i) + ".xml\"";
            relationships.replace(relationships.find(target), target.size(), "worksheets/sheet1.xml\"");
            parts.erase("xl/" + target.substr(0, target.size() - 1));
        }
        parts.erase("xl/worksheets/sheet1.xml");
        std::vector<testing::RawEntry> entries;
        for (const auto& [name, content] : parts) entries.push_back(testing::stored(name, content));
        entries.push_back(testing::zstd_entry("xl/worksheets/sheet1.xml",
                                              testing::sheet_xml(R"(<row><c><v>1</v></c></row>)") + std::string(1 << 20, ' ')));
        return testing::build_zip(entries);
    };
    // Three sheets that share a part are read normally: sharing in itself is allowed, and only the
    // total counts.
    const auto few = Workbook::open_memory(package(3));
    ASSERT_TRUE(few.has_value()) << few.error();
    expect_range(few->range("S2").value(), 0, 0, {{I(1)}});
    // Reading each sheet once would inflate more than a gibibyte: refused before any of it.
    const auto many = Workbook::open_memory(package(1100));
    ASSERT_FALSE(many.has_value());
    // 1100 sheets of a little over 1 MiB each pass 1024 MiB. The sum is known from the stated
    // sizes, so the refusal comes at opening.
    EXPECT_EQ(many.error(), "workbook file too large");
}

TEST(Workbook, RefusesRangesThatAreMostlyHoles) {
    // Rows 1 to `rows`, each with a value in column A and in the column `span` columns on.
    const auto two_columns = [](int rows, std::uint32_t span) {
        // The first cell has no reference and so falls into column A. The second is placed by
        // name: a span of 64 gives index 63, which is BL.
        std::string out;
        for (int r = 1; r <= rows; ++r)
            out += "<row r=\"" + std::to_string(r) + "\"><c><v>1</v></c><c r=\"" + column_name(span - 1) + std::to_string(r) +
                   "\"><v>2</v></c></row>";
        return out;
    };
    // A range passes if it stays within a floor of about a million cells, or holds one value in
    // each 32 cells. B524289 spans 1,048,578 cells, just over 2^20, with two values. 20,000 rows
    // by 64 are 1,280,000 cells, exactly 32 times their 40,000 values. The last case has 39,999
    // values, enough for 1,279,968 cells, but spans 1,280,064.
    struct Case {
        const char* label;
        std::string sheet_data;
        std::size_t height, width;  // 0 when refused
    } cases[] = {
        {"two cells spanning ten million", R"(<row><c r="A1"><v>1</v></c><c r="ALL10000"><v>1</v></c></row>)", 0, 0},
        {"two cells just past the floor", R"(<row><c r="A1"><v>1</v></c><c r="B524289"><v>1</v></c></row>)", 0, 0},
        {"a small table and a stray value far off", R"(<row r="1"><c><v>1</v></c><c><v>2</v></c><c><v>3</v></c></row>)"
                                                    R"(<row r="20000"><c r="Z20000"><v>4</v></c></row>)", 20000, 26},
        {"one value in each 32 cells of a large range", two_columns(20'000, 64), 20'000, 64},
        {"a row fewer than that", two_columns(19'999, 64) + R"(<row r="20000"/><row r="20001"><c r="BL20001"><v>2</v></c></row>)", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto range = read_first_sheet(testing::workbook_parts({{"S", testing::sheet_xml(c.sheet_data)}}));
        if (c.height == 0) {
            ASSERT_FALSE(range.has_value());
            EXPECT_EQ(range.error(), "sheet too large: xl/worksheets/sheet1.xml");
        } else {
            ASSERT_TRUE(range.has_value()) << range.error();
            EXPECT_EQ(range->rows.size(), c.height);
            EXPECT_EQ(range->width(), c.width);
        }
    }
}

// Shapes no real workbook has, each read as any other workbook is, without a cost that grows
// with the square of its size.
TEST(Workbook, ReadsHostileShapesLikeAnyOther) {
    // Every row given from its last column to its first.
    constexpr std::uint32_t max_columns = 16'384;
    std::string sheet_data;
    for (std::uint32_t r = 1; r <= 64; ++r) {
        sheet_data += "<row r=\"" + std::to_string(r) + "\">";
        // Each cell holds its own column number counted from 1, so the two corners checked below
        // show whether the reversed order was put right. The 64 rows give 1,048,576 cells.
        for (std::uint32_t c = max_columns; c > 0; --c) sheet_data += "<c r=\"" + column_name(c - 1) + std::to_string(r) + "\"><v>" + std::to_string(c) + "</v></c>";
        sheet_data += "</row>";
    }
    const auto range = read_first_sheet(testing::workbook_parts({{"S", testing::sheet_xml(sheet_data)}}));
    ASSERT_TRUE(range.has_value()) << range.error();
    ASSERT_EQ(range->rows.size(), 64u);
    ASSERT_EQ(range->width(), max_columns);
    EXPECT_EQ(range->rows[0][0], I(1));
    EXPECT_EQ(range->rows[63][max_columns - 1], I(max_columns));

    // Many sheets whose parts are named in another case than their entries.
    std::vector<std::pair<std::string, std::string>> sheets;
    // Looking up each part by walking the whole list of entries would take 20,000 times 20,000
    // name comparisons.
    for (int i = 0; i < 20'000; ++i) sheets.emplace_back("S" + std::to_string(i), testing::sheet_xml(""));
    auto parts = testing::workbook_parts(sheets);
    auto& relationships = parts["xl/_rels/workbook.xml.rels"];
    // Part names match without regard to letter case, so the upper-case targets must still find
    // the lower-case entries. The replacement no longer contains the searched text, so the next
    // search moves on and the loop ends.
    for (auto at = relationships.find("worksheets/"); at != std::string::npos; at = relationships.find("worksheets/", at))
        relationships.replace(at, 11, "WORKSHEETS/");
    const auto workbook = Workbook::open_memory(testing::build_package(parts));
    ASSERT_TRUE(workbook.has_value()) << workbook.error();
    ASSERT_EQ(workbook->sheet_names().size(), sheets.size());
    // The last sheet is read to show that the match holds to the end of the list.
    EXPECT_TRUE(workbook->range("S19999").has_value());
}

// Damaged input of every shape either reads or gives an error; the sanitizer build checks that
// nothing is touched out of bounds on the way.
TEST(Workbook, SurvivesRandomDamage) {
    const std::string shared = sst(R"(<si><t>a&amp;b</t></si><si><r><t>x</t></r><rPh><t>y</t></rPh></si>)");
    const std::string sheet = testing::sheet_xml(
        R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" s="1"><v>45678.5</v></c><c t="inlineStr"><is><t>i</t></is></c></row>)"
        R"(<row r="3"><c r="C3" t="e"><v>#N/A</v></c><c t="b"><v>1</v></c><c><f>1+1</f><v>2</v></c></row>)");
    const std::string styles = "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"dd.mm.yyyy\"/></numFmts>"
                               "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/></cellXfs></styleSheet>";
    const auto parts = testing::workbook_parts({{"S", sheet}}, shared, styles);
    // The fixed seed gives the same damage on each run, so a failure can be repeated.
    std::mt19937 random(2024);
    // Results and errors are both ignored: the point is that each call returns. Every sheet that
    // is still listed gets read, so that damage behind a sound sheet list is reached as well.
    const auto read_all = [](const std::vector<std::uint8_t>& bytes) {
        auto workbook = Workbook::open_memory(bytes);
        if (!workbook) return;
        for (std::size_t i = 0; i < workbook->sheet_names().size(); ++i) (void)workbook->range(i);
    };

    // Bytes of the container flipped or cut.
    const auto package = testing::build_package(parts);
    for (int round = 0; round < 1500; ++round) {
        auto bytes = package;
        // Each third round cuts the file short, possibly to nothing; the others change one to four
        // bytes. The XOR value lies between 1 and 255, so each step really changes the byte it
        // hits.
        if (round % 3 == 0) bytes.resize(random() % bytes.size());
        else for (int k = 0; k < 1 + round % 4; ++k) bytes[random() % bytes.size()] ^= static_cast<std::uint8_t>(1 + random() % 255);
        read_all(bytes);
    }
    // XML of each part damaged, in archives that are themselves sound.
    const std::string noise = "<>/=\"'&;#x:![]?-0123456789 ";
    for (int round = 0; round < 1500; ++round) {
        // Works on a fresh copy, so damage does not add up from round to round.
        auto damaged = parts;
        auto part = damaged.begin();
        std::advance(part, static_cast<long>(random() % damaged.size()));
        std::string& xml = part->second;
        for (int k = 0; k < 1 + round % 3; ++k) {
            // The position may be one past the end, which is valid for inserting; erasing and
            // overwriting check for it and then do nothing.
            const std::size_t at = random() % (xml.size() + 1);
            switch (random() % 3) {
                case 0: xml.insert(at, 1, noise[random() % noise.size()]); break;
                case 1: if (at < xml.size()) xml.erase(at, 1 + random() % 8); break;
                default: if (at < xml.size()) xml[at] = noise[random() % noise.size()]; break;
            }
        }
        read_all(testing::build_package(damaged));
    }
    // Nothing is compared in this test: getting here without a crash is the result.
    SUCCEED();
}

// ---- the dump tool ---------------------------------------------------------------------------

struct ToolRun {
    // The exit code of the tool, or -1 if it could not be started or did not exit by itself.
    int status;
    std::string output;
};

ToolRun run_dump_tool(const fs::path& workbook) {
    const fs::path tool = fs::path(VARDUNA_BINARY_DIR) / "varduna-dump-workbook";
    // The quotes keep paths with blanks in one piece for the shell that popen starts. Standard
    // error is joined to the output because the tool's error message is part of what is checked.
    const std::string command = "'" + tool.string() + "' '" + workbook.string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return {-1, {}};
    std::string output;
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    // pclose waits for the process and returns a wait status, not an exit code; the exit code may
    // be taken from it only after a normal exit. The output is read to its end first, so the tool
    // cannot block on a full pipe.
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST(DumpWorkbookTool, PrintsKindsAndExactValuesOrTheError) {
    TempFolder folder;
    const std::string styles = "<styleSheet><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs></styleSheet>";
    // The sheet name is placed into the XML as it stands, so its quotes are written as &quot; here
    // and come back as plain quotes in the dump.
    const auto parts = testing::workbook_parts(
        {{"Bir &quot;1&quot;", testing::sheet_xml(R"(<row r="2"><c r="B2"><v>0.1</v></c><c r="C2"><v>1E+20</v></c><c r="D2" s="1"><v>45678</v></c></row>)"
                                         R"(<row r="3"><c r="B3"><v>-7</v></c><c r="C3" t="e"><v>#N/A</v></c><c r="D3" t="str"><v>a"b</v></c></row>)")},
         {"Bos", testing::sheet_xml("")}},
        {}, styles);
    const fs::path good = folder.path() / "good.xlsx";
    {
        const auto bytes = testing::build_package(parts);
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before the tool opens it.
        std::ofstream(good, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const auto run = run_dump_tool(good);
    EXPECT_EQ(run.status, 0) << run.output;
    // Decimals and serials are written as strings to keep their exact digits, while integers are
    // JSON numbers. Rows and columns count from 0, and an empty sheet still has an entry. The
    // ordered type also compares the order of the keys.
    const auto expected = nlohmann::ordered_json::parse(R"({"sheets": [
        {"name": "Bir \"1\"", "first_row": 1, "first_column": 1, "rows": [
            [{"kind": "decimal", "value": "0.1"}, {"kind": "decimal", "value": "1e+20"}, {"kind": "date_time_serial", "value": "45678"}],
            [{"kind": "integer", "value": -7}, {"kind": "error", "value": "#N/A"}, {"kind": "text", "value": "a\"b"}]]},
        {"name": "Bos", "first_row": 0, "first_column": 0, "rows": []}]})");
    // With exceptions turned off, output that is not JSON gives a discarded value. It equals
    // nothing expected, so the test fails and prints the output instead of throwing.
    EXPECT_EQ(nlohmann::ordered_json::parse(run.output, nullptr, false), expected) << run.output;

    const fs::path bad = folder.path() / "bad.xlsx";
    std::ofstream(bad) << "not a workbook";
    EXPECT_EQ(run_dump_tool(bad).status, 1);
    // On failure the output is the error text with a line end and nothing else, so no half-written
    // JSON comes before it.
    EXPECT_EQ(run_dump_tool(bad).output, "not a workbook file\n");
}

}  // namespace
}  // namespace varduna::platform
