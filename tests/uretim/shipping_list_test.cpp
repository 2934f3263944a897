/*
 * Drives the shipping-list reader with real workbooks instead of mocks. A table of rows goes
 * through read_rows, which saves it as an .xlsx in a temporary folder and hands the path to
 * read_shipping_list. The result is either a list of orders, compared whole and in sheet order, or
 * an error text, compared word for word where the message is built from the sheet itself. One
 * further test calls quoted_list directly, the helper whose output format appears in the heading
 * messages.
 */
#include "uretim/shipping_list.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "slip_fixtures.hpp"

namespace varduna::uretim {
namespace {

using testing::FixtureCell;
using testing::FixtureRows;
using testing::TempFolder;
using testing::write_workbook;

// Fills the order by position, so the parameters must stay in the field order of ShippingOrder.
// The first eight are strings: swapping two of them still compiles and shows up only as a failed
// comparison.
ShippingOrder order(std::string sequence, std::string receiver, std::string product_text, std::string product_code,
                    std::string base_code, std::string district, std::string package_count,
                    std::string shipping_code, std::int32_t quantity) {
    return {std::move(sequence), std::move(receiver),      std::move(product_text),
            std::move(product_code), std::move(base_code), std::move(district),
            std::move(package_count), std::move(shipping_code), quantity};
}

// The return value is built before the locals are destroyed, so the folder object still exists
// while the reader has the file open.
std::expected<std::vector<ShippingOrder>, std::string> read_rows(const FixtureRows& rows) {
    TempFolder folder;
    const std::string path = folder / "kargo.xlsx";
    write_workbook(path, rows);
    return read_shipping_list(path);
}

// One sheet and the orders it must give. An empty expected list stands for a successful read
// without orders, not for an error.
struct ListCase {
    std::string name;
    FixtureRows rows;
    std::vector<ShippingOrder> expected;
};

// Where two headings could fill one role, the leftmost wins, and one column may fill two roles.
// 'Ürün Kodu' left of 'Ürün Adı' gives "tsa01atg" as the product text and "TSA01ATG" as the
// upper-cased stock code. 'Takip No' left of 'Sıra' gives the sequence " TR123 " with its spaces
// kept, while the same cell is trimmed to "TR123" as shipping code. A numeric cell such as
// 12345678901.0 is read as "12345678901", without a fraction.
TEST(ReadShippingList, FindsHeadingsAndColumnsAndReadsOrders) {
    // A stock-code column, even with a blank cell as in row H, makes the quantity column count.
    // There 3, "-2" and "+4" are accepted, while "3 ", 2.5, a blank and the too large
    // "99999999999" fall back to 1. Without that column the first product word decides: "TSA01X2"
    // splits into code TSA01 and quantity 2, and the 5 beside it is ignored. "X2" has nothing
    // before the X, so it stays a code with quantity 1, and a non-ASCII digit after the X also
    // gives 1.
    const std::vector<ListCase> cases = {
        {"heading row below three title rows",
         {{"Günlük Kargo Listesi"}, {}, {"Tarih: 14.03.2025"}, {"Alıcı", "Ürün Adı", "İlçe"},
          {"Ayşe", "TSA01X2 Beyaz Sehpa", "Kadıköy"}},
         {order("1", "Ayşe", "TSA01X2 Beyaz Sehpa", "TSA01", "TSA01", "Kadıköy", "-", "", 2)}},
        {"'Cari Kod' left of 'Alıcı' is the receiver column (and, containing 'kod', the stock-code column)",
         {{"Cari Kod", "Alıcı", "Ürün Adı", "İlçe"}, {"c-17", "Ali", "TSA01 Sehpa", "Üsküdar"}},
         {order("1", "c-17", "TSA01 Sehpa", "C-17", "TSA01", "Üsküdar", "-", "", 1)}},
        {"'Ürün Kodu' is both the product and the stock-code column",
         {{"Alıcı", "Ürün Kodu", "Ürün Adı", "İlçe"}, {"Ali", "tsa01atg", "Sehpa", "Şişli"}},
         {order("1", "Ali", "tsa01atg", "TSA01ATG", "TSA01ATG", "Şişli", "-", "", 1)}},
        {"'Kargo Kodu' left of 'Stok Kodu' is taken for the stock code",
         {{"Alıcı", "Ürün Adı", "İlçe", "Kargo Kodu", "Stok Kodu"},
          {"Ali", "TSA01 Sehpa", "Şişli", 12345678901.0, "TSA01AG"}},
         {order("1", "Ali", "TSA01 Sehpa", "12345678901", "TSA01", "Şişli", "-", "12345678901", 1)}},
        {"'Takip No' left of 'Sıra' is the sequence and the shipping-code column",
         {{"Takip No", "Sıra", "Alıcı", "Ürün", "İlçe"}, {" TR123 ", "7", "Ali", "TSA01 Sehpa", "Şişli"}},
         {order(" TR123 ", "Ali", "TSA01 Sehpa", "TSA01", "TSA01", "Şişli", "-", "TR123", 1)}},
        {"with a stock code the quantity comes from the quantity column, strictly parsed",
         {{"Alıcı", "Ürün Adı", "İlçe", "Stok Kodu", "Adet Sayısı"},
          {"A", "TSA01X2 Sehpa", "X", "tsa01atg", 3},
          {"B", "TSA01X2 Sehpa", "X", "tsa01atg", "3 "},
          {"C", "TSA01X2 Sehpa", "X", "tsa01atg", 2.5},
          {"D", "TSA01X2 Sehpa", "X", "tsa01atg", "-2"},
          {"E", "TSA01X2 Sehpa", "X", "tsa01atg", "+4"},
          {"F", "TSA01X2 Sehpa", "X", "tsa01atg", "99999999999"},
          {"G", "TSA01X2 Sehpa", "X", "tsa01atg"},
          {"H", "TSA01X2 Sehpa", "X", "   ", 5}},
         {order("1", "A", "TSA01X2 Sehpa", "TSA01ATG", "TSA01", "X", "-", "", 3),
          order("2", "B", "TSA01X2 Sehpa", "TSA01ATG", "TSA01", "X", "-", "", 1),
          order("3", "C", "TSA01X2 Sehpa", "TSA01ATG", "TSA01", "X", "-", "", 1),
          order("4", "D", "TSA01X2 Sehpa", "TSA01ATG", "TSA01", "X", "-", "", -2),
          order("5", "E", "TSA01X2 Sehpa", "TSA01ATG", "TSA01", "X", "-", "", 4),
          order("6", "F", "TSA01X2 Sehpa", "TSA01ATG", "TSA01", "X", "-", "", 1),
          order("7", "G", "TSA01X2 Sehpa", "TSA01ATG", "TSA01", "X", "-", "", 1),
          order("8", "H", "TSA01X2 Sehpa", "", "TSA01", "X", "-", "", 5)}},
        {"without a stock code the quantity comes from the product word alone",
         {{"Alıcı", "Ürün Adı", "İlçe", "A"},
          {"A", "TSA01X2 Beyaz Sehpa", "X", 5},
          {"B", "tsa01x2- Sehpa", "X", 5},
          {"C", "X2 Sehpa", "X", 5},
          {"D", "TSA01X99999999999 Sehpa", "X", 5},
          {"E", "TSA01X\u0662 Sehpa", "X", 5},
          {"F", "KA05", "X"}},
         {order("1", "A", "TSA01X2 Beyaz Sehpa", "TSA01", "TSA01", "X", "-", "", 2),
          order("2", "B", "tsa01x2- Sehpa", "TSA01", "TSA01", "X", "-", "", 2),
          order("3", "C", "X2 Sehpa", "X2", "X2", "X", "-", "", 1),
          order("4", "D", "TSA01X99999999999 Sehpa", "TSA01", "TSA01", "X", "-", "", 1),
          order("5", "E", "TSA01X\u0662 Sehpa", "TSA01", "TSA01", "X", "-", "", 1),
          order("6", "F", "KA05", "KA05", "KA05", "X", "-", "", 1)}},
        {"package column headed exactly 'P'; blanks become '-'",
         {{"Alıcı", "Ürün Adı", "İlçe", "P"}, {"A", "T1", "X", "2"}, {"B", "T1", "X", "   "}, {"C", "T1", "X"},
          {"D", "T1", "X", 3}},
         {order("1", "A", "T1", "T1", "T1", "X", "2", "", 1), order("2", "B", "T1", "T1", "T1", "X", "-", "", 1),
          order("3", "C", "T1", "T1", "T1", "X", "-", "", 1), order("4", "D", "T1", "T1", "T1", "X", "3", "", 1)}},
        {"a row with an empty product cell is skipped but keeps its number",
         {{"Alıcı", "Ürün Adı", "İlçe"}, {"A", "T1", "X"}, {"B", FixtureCell(), "X"}, {"C", "T2", "X"},
          {"", "  ", ""}},
         {order("1", "A", "T1", "T1", "T1", "X", "-", "", 1), order("3", "C", "T2", "T2", "T2", "X", "-", "", 1),
          order("4", "", "", "", "", "", "-", "", 1)}},
        {"repeated rows are dropped, whatever their shipping code, case or spaces",
         {{"Sıra", "Alıcı", "Ürün Adı", "İlçe", "Kargo No"},
          {"1", "Ali", "TSA01 Sehpa", "Kadıköy", "111"},
          {"2", "Ali", "TSA01 Sehpa", "Kadıköy", "222"},
          {"3", " ALI ", "tsa01 sehpa", "KADIKÖY", "333"},
          {"4", "Ali", "TSA01 Sehpa", "Moda", "444"}},
         {order("1", "Ali", "TSA01 Sehpa", "TSA01", "TSA01", "Kadıköy", "-", "111", 1),
          order("4", "Ali", "TSA01 Sehpa", "TSA01", "TSA01", "Moda", "-", "444", 1)}},
        {"a sheet with only the heading row", {{"Alıcı", "Ürün Adı", "İlçe"}}, {}},
    };
    for (const ListCase& c : cases) {
        const auto orders = read_rows(c.rows);
        // The streamed text is evaluated only when the assertion fails, which matters because
        // error() may not be called on a result that holds a value. A failure here ends the whole
        // test, so later cases do not run.
        ASSERT_TRUE(orders) << c.name << ": " << orders.error();
        // Comparing the whole list also pins what is left out. A missing product cell drops row 2,
        // yet the next order is still "3"; a product cell of two spaces is not missing, so that
        // row stays as "4" with empty texts. Of repeated rows the first survives with its own
        // sequence and shipping code: " ALI " in "KADIKÖY" repeats "Ali" in "Kadıköy", while the
        // same order for "Moda" is a different one.
        EXPECT_EQ(*orders, c.expected) << c.name;
    }
}

TEST(ReadShippingList, HeadingRowMustStandInTheFirstTwentyRows) {
    // This row does two jobs: it holds one required heading, so the message names just the other
    // two, and its remaining texts show how quotes, backslashes, a combining mark, a no-break
    // space and a zero-width space are escaped.
    FixtureRows rows = {{"Alıcı", "say \"hi\"", "c:\\x", "e\u0301", "a\u00a0b\u200bc"}};
    // Keeps row 0 and adds 19 empty rows, so the real heading row lands at index 20, the first one
    // outside the search.
    rows.resize(20);
    rows.push_back({"Alıcı", "Ürün Adı", "İlçe"});
    rows.push_back({"Ali", "T1", "X"});
    const auto orders = read_rows(rows);
    ASSERT_FALSE(orders);
    EXPECT_EQ(orders.error(),
              "Kargo dosyasinda su basliklar bulunamadi: Ürün Adı, İlçe\n"
              "Mevcut basliklar: [\"Alıcı\", \"say \\\"hi\\\"\", \"c:\\\\x\", \"e\\u{301}\", \"a\\u{a0}b\\u{200b}c\"]");

    rows.erase(rows.begin() + 1);  // the heading row is now row 19: found
    const auto found = read_rows(rows);
    ASSERT_TRUE(found) << found.error();
    // The single order comes from the row below the headings; the texts in row 0 above them do not
    // count as an order.
    EXPECT_EQ(found->size(), 1u);
}

TEST(ReadShippingList, FailuresNameTheirCause) {
    TempFolder folder;
    // A blank fixture cell is not written, so the sheet has no used cells and the list of present
    // headings is "[]".
    const auto empty = read_rows({{}, {FixtureCell()}});
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error(), "Kargo dosyasinda su basliklar bulunamadi: Alıcı, Ürün Adı, İlçe\nMevcut basliklar: []");

    const auto missing = read_shipping_list(folder / "yok.xlsx");
    ASSERT_FALSE(missing);
    // Only the prefix is compared, since the rest of the text carries the cause of the failed
    // open.
    EXPECT_TRUE(missing.error().starts_with("Kargo dosyasi acilamadi: ")) << missing.error();

    // The text holds the three required headings, which shows that the content must be a real
    // workbook and that the extension alone is not enough.
    const std::string not_a_workbook = folder / "metin.xlsx";
    { std::ofstream(not_a_workbook) << "Alıcı;Ürün Adı;İlçe\n"; }
    // The stream above was a temporary, destroyed at the end of its statement, so its text is
    // flushed and the file closed before this read.
    const auto broken = read_shipping_list(not_a_workbook);
    ASSERT_FALSE(broken);
    EXPECT_TRUE(broken.error().starts_with("Kargo dosyasi acilamadi: ")) << broken.error();
}

// The message names the required headings that row 0 lacks and lists row 0, whatever later rows hold.
TEST(ReadShippingList, MissingHeadingsMessageSpeaksOfTheFirstRow) {
    struct Case {
        std::string name;
        FixtureRows rows;
        // The two variable parts of the message: the headings row 0 lacks, and row 0 as it is
        // listed.
        std::string missing, listed;
    };
    // Aliases count as found: "Müşteri" satisfies Alıcı, "malzeme" Ürün Adı, and "SEMT" or
    // "İl/İlçe" İlçe. In the third case row 1 has two of the three headings and row 0 just one,
    // yet the message still reports Alıcı and İlçe, as row 0 lacks both.
    const std::vector<Case> cases = {
        {"an empty sheet", {}, "Alıcı, Ürün Adı, İlçe", "[]"},
        {"one heading lacking, written with a slash", {{"Müşteri", "İl/İlçe"}}, "Ürün Adı", "[\"Müşteri\", \"İl/İlçe\"]"},
        {"a later row that came closer", {{"Ürün"}, {"Alıcı", "Ürün"}, {"Cari", "Malzeme"}}, "Alıcı, İlçe",
         "[\"Ürün\", \"\"]"},  // the used range is two columns wide
        {"a number and a blank among the headings", {{"SEMT", 12, FixtureCell(), "malzeme"}}, "Alıcı",
         "[\"SEMT\", \"12\", \"\", \"malzeme\"]"},
        {"the aliases found but in no single row", {{"Alıcı"}, {"Ürün Adı"}, {"İlçe"}}, "Ürün Adı, İlçe",
         "[\"Alıcı\"]"},
    };
    for (const Case& c : cases) {
        const auto orders = read_rows(c.rows);
        ASSERT_FALSE(orders) << c.name;
        EXPECT_EQ(orders.error(),
                  "Kargo dosyasinda su basliklar bulunamadi: " + c.missing + "\nMevcut basliklar: " + c.listed)
            << c.name;
    }
}

// Each heading is cut before it is escaped, so no heading row makes the message long.
TEST(ReadShippingList, MissingHeadingsMessageCutsLongHeadings) {
    // The limit is 200 characters, not bytes. Each "ş" takes two bytes in UTF-8, so the 201 of
    // them are cut to 400 bytes, which is why the expected text uses substr(0, 400).
    std::string cedillas, marks, marks_escaped;
    for (int i = 0; i < 201; ++i) cedillas += "ş";
    for (int i = 0; i < 250; ++i) marks += "\u0301";
    for (int i = 0; i < 200; ++i) marks_escaped += "\\u{301}";
    const auto orders = read_rows({{std::string(5000, 'x'), cedillas, marks, "İlçe"}});
    ASSERT_FALSE(orders);
    EXPECT_EQ(orders.error(), "Kargo dosyasinda su basliklar bulunamadi: Alıcı, Ürün Adı\nMevcut basliklar: [\"" +
                                  std::string(200, 'x') + "…\", \"" + cedillas.substr(0, 400) + "…\", \"" + marks_escaped + "…\", \"İlçe\"]");
}

// A heading row as wide as a sheet can be lists its first headings only.
TEST(ReadShippingList, MissingHeadingsMessageListsAtMostFiftyHeadings) {
    FixtureRows rows(1);
    std::string listed;
    for (int i = 0; i < 60; ++i) {
        rows[0].push_back("h" + std::to_string(i));
        // Each expected entry ends in a comma and a space, so after "h49" the unquoted ellipsis
        // follows as one more item in place of the last ten headings.
        if (i < 50) listed += "\"h" + std::to_string(i) + "\", ";
    }
    const auto orders = read_rows(rows);
    ASSERT_FALSE(orders);
    EXPECT_EQ(orders.error(), "Kargo dosyasinda su basliklar bulunamadi: Alıcı, Ürün Adı, İlçe\nMevcut basliklar: [" + listed + "…]");
}

TEST(QuotedList, EscapesLikeAListLiteral) {
    EXPECT_EQ(quoted_list({}), "[]");
    // The length 3 is needed because building a string from the bare literal would stop at the
    // NUL. The letter "İ" comes through unescaped, so being outside ASCII is not in itself a
    // reason to escape.
    EXPECT_EQ(quoted_list({"", "a\tb\nc\rd", std::string("x\0y", 3), "İ"}),
              "[\"\", \"a\\tb\\nc\\rd\", \"x\\0y\", \"İ\"]");
}

}  // namespace
}  // namespace varduna::uretim
