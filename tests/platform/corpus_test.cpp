// Our reader against openpyxl (a reader nobody here wrote) on workbooks written by other programs,
// and on made ones where the rules of XML decide what a text reads as.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/workbook.hpp"
#include "platform/zip_builder.hpp"
#include "support/temp_folder.hpp"

namespace varduna::platform {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A folder given in VARDUNA_CORPUS wins and is not checked. The folder beside the sources is taken
// if it exists; otherwise the fixed path is returned, which may not exist either.
fs::path corpus_folder() {
    if (const char* given = std::getenv("VARDUNA_CORPUS")) return given;
    if (const char* source = std::getenv("VARDUNA_SOURCE_DIR")) {
        const fs::path beside = fs::path(source) / ".." / "shared" / "corpus";
        if (fs::is_directory(beside)) return beside;
    }
    return "/work/shared/corpus";
}

// Called while the tests are being registered, before one of them runs. The error code makes a
// missing folder an empty listing instead of an exception. Directory order is unspecified, so the
// names are sorted to keep the test order stable.
std::vector<std::string> corpus_files() {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(corpus_folder(), ec))
        if (entry.path().extension() == ".xlsx") out.push_back(entry.path().filename().string());
    std::sort(out.begin(), out.end());
    if (out.empty()) out.push_back("");  // one instance that reports the missing corpus
    return out;
}

// Inside single quotes the shell treats every character literally except the quote itself. That
// one closes the text, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string shell_quote(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Gives null when the pipe cannot be opened and a discarded value when the output is not JSON.
// Neither is an object, so callers test is_object before they look inside.
json openpyxl_view(const fs::path& workbook) {
    // This VARDUNA_SOURCE_DIR is known at compile time, whereas corpus_folder reads an environment
    // variable of the same name at run time.
    const fs::path script = fs::path(VARDUNA_SOURCE_DIR) / "tests" / "platform" / "openpyxl_dump.py";
    const std::string command = "/usr/bin/python3 " + shell_quote(script.string()) + " " + shell_quote(workbook.string());
    // The deleter is pclose, so the pipe is closed and the child waited for on return.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return nullptr;
    std::string output;
    char buffer[65536];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe.get())) output.append(buffer, n);
    return json::parse(output, nullptr, false);
}

// Our cell in openpyxl's terms: kind and value.
json our_view(const Cell& cell) {
    // The result is a two-element array, such as ["int", 5]. The kind is part of it, so an integer
    // 5 and a decimal 5.0 do not count as the same cell. An empty cell gives null, but
    // expect_same_cells leaves those out before it calls this.
    switch (cell.kind) {
        case CellKind::integer: return {"int", cell.integer};
        case CellKind::decimal: return {"float", cell.number};
        case CellKind::text: return {"str", cell.text};
        case CellKind::boolean: return {"bool", cell.boolean};
        case CellKind::error: return {"error", error_text(cell.error)};
        case CellKind::date_time_serial: return {"serial", cell.number};
        case CellKind::date_time_text: return {"date_time_text", cell.text};
        case CellKind::duration_text: return {"duration_text", cell.text};
        case CellKind::empty: break;
    }
    return nullptr;
}

// Every sheet name and every cell that openpyxl reads, we read the same, and no cell more.
void expect_same_cells(const Workbook& ours, const json& theirs) {
    ASSERT_FALSE(theirs.contains("error")) << theirs["error"];

    const auto& sheets = theirs["sheets"];
    // Must stop here on a difference, because the loop uses one index for both lists.
    ASSERT_EQ(ours.sheet_names().size(), sheets.size());
    for (std::size_t s = 0; s < sheets.size(); ++s) {
        SCOPED_TRACE(ours.sheet_names()[s]);
        EXPECT_EQ(ours.sheet_names()[s], sheets[s]["name"].get<std::string>());
        const auto range = ours.range(s);
        ASSERT_TRUE(range.has_value()) << range.error();

        // Our range starts at its first used cell, so the offsets are added to get sheet
        // positions: with first_row 2, rows[1] is row 3. Empty cells inside the rectangle are left
        // out, or they would count as cells that only we read.
        std::map<std::pair<std::uint32_t, std::uint32_t>, json> mine;
        for (std::size_t r = 0; r < range->rows.size(); ++r)
            for (std::size_t c = 0; c < range->rows[r].size(); ++c)
                if (range->rows[r][c].kind != CellKind::empty)
                    mine[{range->first_row + static_cast<std::uint32_t>(r), range->first_column + static_cast<std::uint32_t>(c)}] =
                        our_view(range->rows[r][c]);

        // An entry is row, column, kind and value, in that order.
        for (const auto& entry : sheets[s]["cells"]) {
            const std::pair<std::uint32_t, std::uint32_t> at{entry[0].get<std::uint32_t>(), entry[1].get<std::uint32_t>()};
            const json expected = {entry[2], entry[3]};
            SCOPED_TRACE("row " + std::to_string(at.first) + " column " + std::to_string(at.second) + ": openpyxl " + expected.dump());
            const auto found = mine.find(at);
            ASSERT_NE(found, mine.end());
            const json& got = found->second;
            EXPECT_EQ(got[0], expected[0]) << got.dump();
            // The tolerance is 1e-9 for plain decimals and about 1e-6 for serials. A serial counts
            // days, so 1e-6 is roughly 0.09 seconds. Other kinds must match exactly.
            if (expected[0] == "serial" || expected[0] == "float") {
                // openpyxl rounds dates to the microsecond on the way to a datetime.
                EXPECT_NEAR(got[1].get<double>(), expected[1].get<double>(), 1e-9 + 1e-6 * (expected[0] == "serial"))
                    << got.dump();
            } else {
                EXPECT_EQ(got[1], expected[1]) << got.dump();
            }
            // Matched cells are taken out, so what is left after the loop are cells openpyxl did
            // not report. The erase comes last because got refers into the map.
            mine.erase(found);
        }
        for (const auto& [at, got] : mine)
            ADD_FAILURE() << "only we read row " << at.first << " column " << at.second << ": " << got.dump();
    }
}

// The parameter is a file name inside corpus_folder. An empty one stands for a corpus that was not
// found and makes the test skip.
class Corpus : public ::testing::TestWithParam<std::string> {};

TEST_P(Corpus, ReadsWhatOpenpyxlReads) {
    if (GetParam().empty()) GTEST_SKIP() << "no workbook corpus at " << corpus_folder();
    const fs::path path = corpus_folder() / GetParam();
    // A workbook openpyxl refuses still gives an object, one with an "error" entry, so the
    // assertion below passes for it and the special cases can look at it.
    const json theirs = openpyxl_view(path);
    ASSERT_TRUE(theirs.is_object()) << "openpyxl gave no answer for " << path;
    const auto ours = Workbook::open(path);

    // Here both readers refuse the workbook, so there are no cells to compare and the test ends
    // early.
    if (GetParam() == "badfile_noWorkbookRels.xlsx") {
        ASSERT_FALSE(ours.has_value());
        EXPECT_EQ(ours.error(), "workbook part missing: xl/_rels/workbook.xml.rels");
        EXPECT_TRUE(theirs.contains("error"));
        return;
    }
    if (GetParam() == "badfile_noWorksheets.xlsx") {
        // openpyxl quietly drops the three sheets whose parts are missing; we refuse the workbook.
        ASSERT_FALSE(ours.has_value());
        EXPECT_EQ(ours.error(), "workbook part missing: xl/worksheets/sheet1.xml");
        EXPECT_EQ(theirs["sheets"].size(), 0u);
        return;
    }
    ASSERT_TRUE(ours.has_value()) << ours.error();
    expect_same_cells(*ours, theirs);
}

// A test name may hold just letters, digits and underscores, so "a-b.xlsx" runs as a_b. Names must
// also be unique: two files that differ only in punctuation would clash.
INSTANTIATE_TEST_SUITE_P(Workbooks, Corpus, ::testing::ValuesIn(corpus_files()), [](const auto& info) {
    std::string name = info.param.empty() ? "missing" : fs::path(info.param).stem().string();
    // The cast is needed because isalnum is undefined for negative values, which bytes above 127
    // can be where char is signed.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

// Line ends inside texts and attribute values, where XML turns them into LF and spaces.
TEST(OpenpyxlAgreement, LineEndsInTextsAndSheetNames) {
    // A literal line end and a character reference read differently. "a\r\r\nb\r" has three
    // literal ends and reads as "a\n\nb\n", while "&#13;" stays a CR, as in "a&#xD;&#10;b", which
    // keeps CR and LF. The CDATA entry checks that literal ends are turned into LF there too.
    const std::vector<std::string> raw = {"a\r\nb", "a\rb", "a\r\r\nb\r", "a\n\rb", "a&#13;b", "a&#xD;&#10;b",
                                          "a\r&amp;\nb", "x\t\ny", "<![CDATA[c\r\nd\re]]>"};
    std::string shared = R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";
    std::string shared_row = R"(<row r="1">)", inline_row = R"(<row r="2">)";
    // The same text goes in twice, as shared string i in row 1 and inline in row 2, so both ways
    // of reading are covered. The cells carry no reference, so their columns follow from their
    // order.
    for (std::size_t i = 0; i < raw.size(); ++i) {
        shared += "<si><t>" + raw[i] + "</t></si>";
        shared_row += "<c t=\"s\"><v>" + std::to_string(i) + "</v></c>";
        inline_row += "<c t=\"inlineStr\"><is><t>" + raw[i] + "</t></is></c>";
    }
    // The sheet name is an attribute value: by the rules of XML the literal line ends and the tab
    // become single spaces, "S T U V", while the referenced CR, LF and tab after V stay as they
    // are.
    auto parts = testing::workbook_parts({{"S\r\nT\tU\nV&#13;W&#10;X&#9;Y", testing::sheet_xml(shared_row + "</row>" + inline_row + "</row>")}},
                                         shared + "</sst>");
    // openpyxl finds the workbook part through the content types.
    const std::string type = "application/vnd.openxmlformats-officedocument.spreadsheetml.";
    parts["[Content_Types].xml"] =
        R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
        R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
        R"(<Override PartName="/xl/workbook.xml" ContentType=")" + type + R"(sheet.main+xml"/>)"
        R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType=")" + type + R"(worksheet+xml"/>)"
        R"(<Override PartName="/xl/sharedStrings.xml" ContentType=")" + type + R"(sharedStrings+xml"/></Types>)";
    test_support::TempFolder folder;
    const fs::path path = folder.path() / "line_ends.xlsx";
    {
        // The stream is a temporary, so the file is flushed and closed at the end of the
        // statement, before the two readers open it.
        const auto bytes = testing::build_package(parts);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const json theirs = openpyxl_view(path);
    ASSERT_TRUE(theirs.is_object()) << "openpyxl gave no answer for " << path;
    const auto ours = Workbook::open(path);
    ASSERT_TRUE(ours.has_value()) << ours.error();
    // No expected texts are written down here; the check is that both readers agree on the cells
    // and on the sheet name.
    expect_same_cells(*ours, theirs);
}

}  // namespace
}  // namespace varduna::platform
