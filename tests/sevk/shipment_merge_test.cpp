/*
 * Covers the merge of supplier order workbooks into one shipment workbook, from the file-name
 * rules and duplicate checks to the choice of the output name. The fixture pins the local date and
 * keeps inputs and outputs in separate temporary folders: supplier() writes an input,
 * tevo_sevk_olustur merges, and order_column() reads the order numbers back. The output folder is
 * also the memory of what was shipped, so tests that need a clean start use a folder of their own.
 * The last tests check the default output folder and the commands on the bridge.
 */
#include "sevk/shipment_merge.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <latch>
#include <thread>

#include "fakes/bridge_call.hpp"
#include "lib/bridge.hpp"
#include "platform/local_time.hpp"
#include "platform/workbook.hpp"
#include "sevk/shipment_commands.hpp"
#include "shipment_test_support.hpp"
#include "uretim/cell_text.hpp"

namespace varduna::sevk {
namespace {

using test::TempFolder;

// Fixes the day so the output names are known.
class ShipmentMerge : public ::testing::Test {
protected:
    void SetUp() override {
        // 5 March 2026 makes the first free output name tevo_20260305.xlsx, which the tests spell
        // out.
        platform::set_local_now_override(platform::LocalDateTime{{2026, 3, 5}, 9, 30, 0});
    }
    // Clearing the override keeps the fixed time from reaching tests that run later in the same
    // process.
    void TearDown() override { platform::set_local_now_override(std::nullopt); }

    // Returns the full path, so a call can stand directly in the list given to the merge.
    std::string supplier(std::string_view name, const std::vector<std::vector<std::string>>& rows) {
        const std::string path = inputs / name;
        test::write_supplier_workbook(path, rows);
        return path;
    }
    std::string out_file(std::string_view name) const { return out / name; }

    // Column B of the rows below the headings of a written shipment workbook.
    std::vector<std::string> order_column(const std::string& path) const {
        std::vector<std::string> orders;
        auto workbook = platform::Workbook::open(path);
        EXPECT_TRUE(workbook.has_value());
        // The expectation above only records the failure and goes on, so this return is what
        // prevents the use of a workbook that did not open.
        if (!workbook) return orders;
        const auto range = workbook->range(0);
        // Starting at 1 passes over the heading row, and index 1 is column B because the used
        // range of a shipment workbook starts at A1.
        for (std::size_t r = 1; r < range->rows.size(); ++r) orders.push_back(uretim::cell_text(range->rows[r][1]));
        return orders;
    }

    TempFolder inputs;
    TempFolder out;
};

// For tests where the contents do not matter: a single data row makes the order number appear once
// in column B.
const std::vector<std::vector<std::string>> one_row = {{"TEVO", "8690000000017", "C1", "Sehpa"}};

TEST_F(ShipmentMerge, CommandChecksComeBeforeAnythingIsCreated) {
    const std::string folder = out / "new";
    auto empty = tevo_sevk_olustur({}, folder);
    ASSERT_FALSE(empty.has_value());
    EXPECT_EQ(empty.error(), "Lutfen en az bir TedarikciSiparisi_*.xlsx dosyasi secin.");

    const std::string present = supplier("TedarikciSiparisi_1.xlsx", one_row);
    const std::string missing = inputs / "TedarikciSiparisi_2.xlsx";
    // Two of the three paths do not exist, and the message names only the first of them in list
    // order.
    auto absent = tevo_sevk_olustur({present, missing, inputs / "x"}, folder);
    ASSERT_FALSE(absent.has_value());
    EXPECT_EQ(absent.error(), "Secilen TEVO siparis dosyasi bulunamadi.\nDosya: " + missing);
    // Holds for both calls above: the folder would exist if either had created it before checking
    // its input.
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST_F(ShipmentMerge, FileNamesDecideWhichFilesAreRead) {
    // Text around the pattern is allowed, so the copy named (2) still gives order 123. The
    // lower-case name and the one with another stem are passed over. Digits outside ASCII count as
    // digits and are kept as they stand, which leaves two files out of four.
    const std::vector<std::string> files = {
        supplier("Kopya TedarikciSiparisi_123 (2).xlsx", one_row),
        supplier("tedarikcisiparisi_5.xlsx", one_row),
        supplier("Siparis_9.xlsx", one_row),
        supplier("TedarikciSiparisi_\xd9\xa4\xd9\xa5.xlsx", one_row),  // Arabic-Indic digits 4 and 5
    };
    const auto result = tevo_sevk_olustur(files, out.path().string());
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(result->mesaj, "2 TEVO sipariş dosyası birleştirildi");
    // Counts the files that were merged, not the four that were given.
    EXPECT_EQ(result->toplam_dosya, 2u);
    EXPECT_EQ(result->cikan_dosya, out_file("tevo_20260305.xlsx"));
    EXPECT_EQ(order_column(result->cikan_dosya), (std::vector<std::string>{"123", "\xd9\xa4\xd9\xa5"}));
}

TEST_F(ShipmentMerge, OnlyPassedOverFilesWriteNothing) {
    // The first file fails the name rule; the second passes it but has no data rows, so neither
    // contributes an order.
    const auto result = tevo_sevk_olustur({supplier("liste.xlsx", one_row), supplier("TedarikciSiparisi_4.xlsx", {})},
                                          out.path().string());
    ASSERT_TRUE(result.has_value());
    // Comparing the dumped text also fixes the order of the fields. The reply names an output path
    // although no file is written there.
    EXPECT_EQ(nlohmann::ordered_json(*result).dump(),
              "{\"basarili\":true,\"mesaj\":\"0 TEVO sipariş dosyası birleştirildi\",\"cikan_dosya\":" +
                  nlohmann::ordered_json(out_file("tevo_20260305.xlsx")).dump() + ",\"toplam_dosya\":0,\"stdout\":\"\"}");
    EXPECT_TRUE(std::filesystem::is_empty(out.path()));
}

TEST_F(ShipmentMerge, DuplicatesWithinTheList) {
    // A file without usable rows does not claim its order number. In the first case order 7 is
    // taken by the first file and the second is skipped; in the second case the blank row is
    // dropped, so the second file is merged and its rows X and Y each carry order 7.
    const struct {
        std::string label;
        std::vector<std::vector<std::string>> first_rows;
        std::string mesaj;
        std::vector<std::string> orders;
    } cases[] = {
        {"both with rows", one_row, "1 TEVO sipariş dosyası eklendi, 1 mükerrer atlandı", {"7"}},
        {"first without rows", {{"", " "}}, "1 TEVO sipariş dosyası birleştirildi", {"7", "7"}},
    };
    for (const auto& c : cases) {
        // Each case needs a new folder: the workbook left by the first case would make order 7
        // count as already shipped in the second.
        TempFolder folder;
        const std::string first = supplier("a TedarikciSiparisi_7.xlsx", c.first_rows);
        const std::string second = supplier("b TedarikciSiparisi_7.xlsx", {{"X"}, {"Y"}});
        const auto result = tevo_sevk_olustur({first, second}, folder.path().string());
        ASSERT_TRUE(result.has_value()) << c.label;
        EXPECT_EQ(result->mesaj, c.mesaj) << c.label;
        EXPECT_EQ(result->toplam_dosya, 1u);
        if (c.orders.size() == 2) {
            EXPECT_EQ(order_column(result->cikan_dosya), c.orders) << c.label;
        }
    }
}

TEST_F(ShipmentMerge, SecondRunOfTheSameListFindsEveryOrderShipped) {
    const std::vector<std::string> files = {supplier("TedarikciSiparisi_1.xlsx", one_row),
                                            supplier("TedarikciSiparisi_2.xlsx", {{"A"}, {"B"}}),
                                            supplier("TedarikciSiparisi_00123.xlsx", one_row)};
    const auto first = tevo_sevk_olustur(files, out.path().string());
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->mesaj, "3 TEVO sipariş dosyası birleştirildi");
    // The order number is repeated for each supplier row, so the two rows of order 2 give two
    // entries, and the leading zeros of 00123 survive.
    EXPECT_EQ(order_column(first->cikan_dosya), (std::vector<std::string>{"1", "2", "2", "00123"}));

    // The workbook of the first run is now in the output folder, and its column B makes all three
    // orders duplicates.
    const auto second = tevo_sevk_olustur(files, out.path().string());
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->mesaj, "0 TEVO sipariş dosyası eklendi, 3 mükerrer atlandı");
    // The reply gives the next free name even when nothing is left to write; the check below shows
    // that the file is not made.
    EXPECT_EQ(second->cikan_dosya, out_file("tevo_20260305_1.xlsx"));
    EXPECT_FALSE(std::filesystem::exists(second->cikan_dosya));

    // Order 123 is not order 00123.
    const auto third = tevo_sevk_olustur({supplier("TedarikciSiparisi_123.xlsx", one_row)}, out.path().string());
    ASSERT_TRUE(third.has_value());
    EXPECT_EQ(third->mesaj, "1 TEVO sipariş dosyası birleştirildi");
    // The second run wrote no file, so the suffix _1 is still free for this one.
    EXPECT_EQ(third->cikan_dosya, out_file("tevo_20260305_1.xlsx"));
}

TEST_F(ShipmentMerge, EarlierShipmentWorkbooksAreFoundByTheirNames) {
    // The dated form needs eight digits, may end in an underscore and more digits, and must be in
    // lower case; the fixed name tevo-sevk-cikti is accepted in either case. The whole file name
    // has to match, which rules out the .bak ending and the x_ prefix.
    const struct {
        std::string name;
        bool read;
    } cases[] = {
        {"tevo_20260101.xlsx", true},   {"tevo_20260101_12.xlsx", true}, {"TEVO-SEVK-CIKTI.XLSX", true},
        {"tevo-sevk-cikti.xlsx", true}, {"TEVO_20260101.xlsx", false},   {"tevo_2026010.xlsx", false},
        {"tevo_20260101_a.xlsx", false}, {"tevo_20260101.xlsx.bak", false}, {"x_tevo_20260101.xlsx", false},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        // Order 55 in column B below a heading row, as a shipment workbook holds it.
        test::write_fixture_workbook(folder / c.name,
                                     {{"Sheet1", {{std::string("A"), std::string("SN")}, {1.0, std::string(" 55 ")}}, 0}});
        // The cell holds 55 between spaces, so finding it also shows that order numbers are
        // trimmed before they are compared.
        EXPECT_EQ(read_shipped_orders(folder.path().string()).contains("55"), c.read) << c.name;
    }
    TempFolder folder;
    // Three entries whose names match but which hold no orders: a folder, a file that is not a
    // workbook, and a workbook without a column B. Each is passed over without an error, and a
    // folder that does not exist gives an empty set as well.
    std::filesystem::create_directories(folder.path() / "tevo_20260101.xlsx");
    { std::ofstream(folder / "tevo_20260102.xlsx") << "broken"; }
    test::write_fixture_workbook(folder / "tevo_20260103.xlsx", {{"Sheet1", {{std::string("only one column")}, {1.0}}, 0}});
    EXPECT_TRUE(read_shipped_orders(folder.path().string()).empty());
    EXPECT_TRUE(read_shipped_orders(folder / "missing").empty());
}

TEST_F(ShipmentMerge, NameIsTakenByAnythingThatExists) {
    std::filesystem::create_directories(out.path() / "tevo_20260305.xlsx");
    { std::ofstream(out.path() / "tevo_20260305_1.xlsx") << ""; }
    // The folder blocks the plain name and the empty file blocks _1, so the count moves on to _2.
    EXPECT_EQ(shipment_file_path(out.path().string()), out_file("tevo_20260305_2.xlsx"));
}

// A link named like today's workbook counts as taken even when it leads nowhere; nothing is written
// through it.
TEST_F(ShipmentMerge, LinkThatLeadsNowhereIsATakenName) {
    std::filesystem::create_directories(out.path() / "hedef");
    // The target is never created. A plain existence check follows the link and would report the
    // name as free.
    std::filesystem::create_symlink(out.path() / "hedef" / "x.xlsx", out.path() / "tevo_20260305.xlsx");
    const auto result = tevo_sevk_olustur({supplier("TedarikciSiparisi_1.xlsx", one_row)}, out.path().string());
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(result->cikan_dosya, out_file("tevo_20260305_1.xlsx"));
    EXPECT_EQ(order_column(result->cikan_dosya), (std::vector<std::string>{"1"}));
    // An empty target folder proves that the workbook was not written through the link.
    EXPECT_TRUE(std::filesystem::is_empty(out.path() / "hedef"));
}

// Two programs merging at the same moment into one folder: each writes a workbook of its own,
// complete, and its reply names it.
TEST_F(ShipmentMerge, TwoProgramsAtOnceKeepTheirOwnFiles) {
    // The two programs ship different orders, so neither can lose its rows as a duplicate of the
    // other.
    const std::array<std::string, 2> files = {supplier("TedarikciSiparisi_1.xlsx", one_row),
                                              supplier("TedarikciSiparisi_2.xlsx", {{"A"}, {"B"}})};
    const std::array<std::vector<std::string>, 2> orders = {std::vector<std::string>{"1"},
                                                            std::vector<std::string>{"2", "2"}};
    // The outcome depends on timing, so the race is repeated, each time in a new folder where both
    // programs want the same first name.
    for (int round = 0; round < 20; ++round) {
        TempFolder folder;
        std::array<lib::Reply, 2> replies;
        {
            // Declared before the threads so that it outlives them. The end of this block destroys
            // the jthreads, which joins them, so the replies are read only after both are
            // finished.
            std::latch start(2);
            std::array<std::jthread, 2> threads;
            for (std::size_t i = 0; i < 2; ++i)
                threads[i] = std::jthread([&, i] {
                    // Neither thread goes on until both have arrived, which brings the two starts
                    // close together.
                    start.arrive_and_wait();
                    replies[i] = varduna::test::invoke_tool("tevo_sevk_olustur",
                                                   {{"dosyalar", {files[i]}}, {"cikanDizin", folder.path().string()}});
                });
        }
        for (std::size_t i = 0; i < 2; ++i) {
            ASSERT_TRUE(replies[i].resolved) << replies[i].value.dump();
            EXPECT_EQ(order_column(replies[i].value["cikan_dosya"].get<std::string>()), orders[i]) << "round " << round;
        }
        EXPECT_NE(replies[0].value["cikan_dosya"], replies[1].value["cikan_dosya"]) << "round " << round;
        if (::testing::Test::HasFailure()) break;
    }
}

TEST_F(ShipmentMerge, SupplierReadFailuresEndTheCallAndWriteNothing) {
    // The readable file comes first in the list, so the empty output folder shows that nothing is
    // written before the later file has been read.
    const std::string good = supplier("TedarikciSiparisi_1.xlsx", one_row);
    const std::string bad = inputs / "TedarikciSiparisi_2.xlsx";
    { std::ofstream(bad) << "this is not a workbook"; }
    const auto result = tevo_sevk_olustur({good, bad}, out.path().string());
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().starts_with("Dosya açılamadı: " + bad + " - ")) << result.error();
    EXPECT_TRUE(std::filesystem::is_empty(out.path()));
}

TEST_F(ShipmentMerge, OutputFolderThatCannotBeCreated) {
    { std::ofstream(out.path() / "file") << "x"; }
    // The parent of the wanted folder is an ordinary file, so creating the folder must fail.
    const auto result = tevo_sevk_olustur({supplier("TedarikciSiparisi_1.xlsx", one_row)}, out / "file/sub");
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().starts_with("Klasör oluşturulamadı: ")) << result.error();
    // The message carries the reason but not the path that was asked for.
    EXPECT_EQ(result.error().find("file/sub"), std::string::npos);
}

TEST_F(ShipmentMerge, RowsWithoutAnyTextAreDropped) {
    const auto result = tevo_sevk_olustur(
        {supplier("TedarikciSiparisi_8.xlsx", {{"", "  "}, {"", "", "", "", "", "", "", "", "", "", "", "", "", "K"}})},
        out.path().string());
    ASSERT_TRUE(result.has_value());
    // The row of blanks is dropped, while a row with text in just its last cell is kept, so order
    // 8 appears once.
    EXPECT_EQ(order_column(result->cikan_dosya), (std::vector<std::string>{"8"}));
}

TEST(DefaultOutputFolder, DownloadsUnderTheProfileOrDriveRelative) {
    const char* saved = std::getenv("USERPROFILE");
    // Copied at once, because the pointer from getenv may stop being valid when the environment is
    // changed below.
    const std::string kept = saved ? saved : "";
    ::unsetenv("USERPROFILE");
    // There is no backslash after the colon, so Windows reads the path relative to the current
    // folder of drive C.
    EXPECT_EQ(default_output_folder(), "C:Downloads");
    ::setenv("USERPROFILE", "/home/ofis", 1);
    EXPECT_EQ(default_output_folder(), "/home/ofis/Downloads");
    ::setenv("USERPROFILE", "\xff\xfe", 1);
    // Bytes that are not valid UTF-8 are treated like a missing variable.
    EXPECT_EQ(default_output_folder(), "C:Downloads");
    // A variable that was not set is removed again, not left behind as an empty one.
    if (saved) ::setenv("USERPROFILE", kept.c_str(), 1); else ::unsetenv("USERPROFILE");
}

TEST(ShipmentBridge, MergeAndLabelCommandsAreRegistered) {
    lib::Bridge bridge;
    lib::register_shipment_commands(bridge);
    const auto empty = bridge.call(lib::Request{"tevo_sevk_olustur", lib::Json{{"dosyalar", lib::Json::array()}}});
    // A value here means the bridge answered the command; the rejection below comes from the
    // command itself, as its message shows.
    ASSERT_TRUE(empty.has_value());
    EXPECT_FALSE(empty->resolved);
    EXPECT_EQ(empty->value, "Lutfen en az bir TedarikciSiparisi_*.xlsx dosyasi secin.");

    TempFolder folder;
    // A missing workbook makes both label commands stop at opening it, which is enough to show
    // that each name is connected.
    for (const char* command : {"tevo_barkod_olustur_cmd", "tevo_barkod_test_cmd"}) {
        const auto reply = bridge.call(lib::Request{
            command, lib::Json{{"sevkDosya", folder / "none.xlsx"}, {"cikanKlasor", folder / "barkod"}}});
        ASSERT_TRUE(reply.has_value()) << command;
        EXPECT_FALSE(reply->resolved);
        EXPECT_TRUE(reply->value.get<std::string>().starts_with("Excel açılamadı: ")) << reply->value;
    }
}

}  // namespace
}  // namespace varduna::sevk
