/*
 * Checks how a product description is taken apart into model code, variant code and family, and
 * how the attributes of a product decide which package groups an order is counted in. The first
 * tests cover the text functions alone. The later ones go through add_package_groups, which finds
 * the product in a map by the model code of the description and then adds the quantity to group
 * maps of a summary. Most tests are tables of input and expected result that print the input on
 * failure.
 */
#include "rapor/product_classification.hpp"

#include <gtest/gtest.h>

namespace varduna::rapor {
namespace {

using Opt = std::optional<std::string>;

// The word is trimmed and upper-cased before its letters are tested, so "ıs5" passes as "IS5",
// while "Ş" is still no ASCII letter and gives nothing. Letters must come first and digits right
// after them: "12TSA" and "TSA-12" have no code. The code ends with the first run of digits, so
// "AB12C34" gives "AB12". The trim also takes the no-break and the ideographic space.
TEST(ModelCode, LettersThenDigitsOfTheFirstWord) {
    const std::pair<std::string, Opt> cases[] = {
        {"TSA12BTG", "TSA12"}, {"TVR150", "TVR150"},     {"AB12C34", "AB12"},  {"TSA12BTG 120 cm", "TSA12"},
        {"  tsa12", "TSA12"},  {"12TSA", std::nullopt}, {"TSA-12", std::nullopt}, {"ŞA12", std::nullopt},
        {"", std::nullopt},    {" \t\u00a0", std::nullopt}, {"ıs5", "IS5"},     {"\u3000KA1 X", "KA1"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(model_code(text), expected) << text;
}

// The variant is whatever follows the model code within the first word, hyphen included, so
// "TSA12-BTG" leaves "-BTG", which has no colour. A leading D adds "Safir Meşe" in front of the
// other colours, or stands alone.
TEST(VariantCode, RestOfTheWordAndItsColourWords) {
    const std::tuple<std::string, Opt, std::string> cases[] = {
        {"TSA12BTG", "BTG", "Beyaz - Traverten - Gold"},
        {"tsa12bts", "BTS", "Beyaz - Traverten - Silver"},
        {"TSA12BAS", "BAS", "Beyaz - Antrasit - Silver"},
        {"TSA12X", "X", "Diğer"},
        {"TSA12-BTG", "-BTG", "Diğer"},
        {"TSA12D Ünite", "D", "Safir Meşe"},
        {"TSA12DBTS", "DBTS", "Safir Meşe - Beyaz - Traverten - Silver"},
    };
    for (const auto& [text, code, colour] : cases) {
        EXPECT_EQ(variant_code(text), code) << text;
        EXPECT_EQ(variant_colour_name(*code), colour) << text;
    }
    // Without a rest after the digits, or without a model code at all, there is no variant code.
    EXPECT_EQ(variant_code("TSA12"), std::nullopt);
    EXPECT_EQ(variant_code("KONSOL"), std::nullopt);
    // A code must match in full, in order and in capitals. The small "btg" fails here although
    // "tsa12bts" worked above, because variant_code has already upper-cased what it returns.
    for (const char* unknown : {"GS", "TB", "BTGX", "btg", ""}) EXPECT_EQ(variant_colour_name(unknown), "Diğer");
}

// Unlike the model code, the family needs a known prefix at the start of the text and takes at
// most two digits right behind it: "KA120" gives "KA12", "DA 12" only "DA". The prefix need not
// end a word, so "KAPAK" counts as "KA", but a prefix further on, as in "KONSOL KA12", is not
// looked for.
TEST(ProductFamily, PrefixAndUpToTwoDigitsOfTheWholeText) {
    const std::pair<std::string, Opt> cases[] = {
        {"TSA12BTG", "TSA12"}, {"KA120", "KA12"},   {"TSA1X", "TSA1"},    {"TSA", "TSA"},
        {"DA 12", "DA"},       {"KAPAK", "KA"},     {"TVX12", std::nullopt}, {"MASA", std::nullopt},
        {"TDA12", "TDA12"},    {"KA12 KONSOL", "KA12"}, {"KONSOL KA12", std::nullopt}, {" tvr18s ", "TVR18"},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(product_family(text), expected) << text;
}

TEST(LeadingDigits, StopsAtLimitAndAtOtherCharacters) {
    EXPECT_EQ(leading_digits("1234", 2), "12");
    EXPECT_EQ(leading_digits("1X2", 2), "1");
    EXPECT_EQ(leading_digits("X12", 2), "");
}

// The text is compared as a word after trimming and ignoring case, not as a number: "0" is unset,
// but "00" and "0.0" are set. Only the plain hyphen means unset; the longer dash counts as a
// value.
TEST(AttributeIsSet, UnsetWordsInAnyCaseAndSpacing) {
    for (const char* unset : {"-", "0", "YOK", "???", "NONE", "NULL", "", "yok", " none ", "Null", "  "}) {
        EXPECT_FALSE(attribute_is_set(unset)) << unset;
    }
    for (const char* set : {"2", "VAR", "00", "0.0", "–", "Var"}) EXPECT_TRUE(attribute_is_set(set)) << set;
}

// With the comma turned into a point, "1.234,5" becomes "1.234.5", which is no number, so
// thousands separators give nothing instead of a wrong value.
TEST(AttributeNumber, TrimmedCommaAsPoint) {
    EXPECT_EQ(attribute_number(" 1,5 "), 1.5);
    EXPECT_EQ(attribute_number("4"), 4.0);
    EXPECT_EQ(attribute_number("-"), std::nullopt);
    EXPECT_EQ(attribute_number("1.234,5"), std::nullopt);
    EXPECT_EQ(attribute_number(""), std::nullopt);
}

// One row of the table below: three attribute texts of a product, then whether the order must land
// in the door group and in the accessory group.
struct GroupCase {
    std::string kapak_sayisi;
    std::string kulp;
    std::string ayak;
    bool door;
    bool accessory;
};

// The fields are filled by position, so a change in the order of ProductInfo would put these texts
// into other fields, possibly without a compile error. Kapak comes first in the parameters but
// seventh in the struct; kulp and ayak default to "-", which counts as unset.
uretim::ProductInfo product(std::string kapak, std::string kulp = "-", std::string ayak = "-") {
    uretim::ProductInfo p{"Ünite", "-", kulp, ayak, "-", "-", kapak, "", "-", "-", "-"};
    return p;
}

// A set kapak text that is no number, such as "VAR", counts as a door; a number must be above
// zero, so "0", "-0,5" and "nan" do not. One set value out of kulp and ayak is enough for an
// accessory. The body group gets the order in each case, as one entry of 2 pieces.
TEST(AddPackageGroups, DoorAndAccessoryTests) {
    const GroupCase cases[] = {
        {"2", "-", "-", true, false},   {"0", "-", "-", false, false},  {"-0,5", "-", "-", false, false},
        {"1,5", "-", "-", true, false}, {"-", "-", "-", false, false},  {"???", "-", "-", false, false},
        {"VAR", "-", "-", true, false}, {"nan", "-", "-", false, false}, {"-", "Var", "-", false, true},
        {"-", "yok", "Krom", false, true},
    };
    for (const auto& c : cases) {
        ProductionFileSummary summary;
        const uretim::ProductMap products = {{"TSA15", product(c.kapak_sayisi, c.kulp, c.ayak)}};
        // The lower-case description still finds the product, since the map is searched by the
        // model code "TSA15" and not by the text itself.
        add_package_groups(summary, products, "tsa15btg Ünite", "X", 2);
        EXPECT_EQ(summary.govde_paketi_urunler.at("X"), (GroupCount{1, 2})) << c.kapak_sayisi;
        EXPECT_EQ(summary.kapak_paketi_urunler.contains("X"), c.door) << c.kapak_sayisi;
        EXPECT_EQ(summary.aksesuar_paketi_urunler.contains("X"), c.accessory) << c.kulp << c.ayak;
        EXPECT_TRUE(summary.tvr_ust_modul_urunler.empty());
        EXPECT_TRUE(summary.tek_paket_urunler.empty());
    }
}

// A TVR product with both kulp and ayak set goes into the single package group and leaves the body
// and accessory groups empty. The two calls have different descriptions but the same list name, so
// they add up to 2 entries and 2 pieces.
TEST(AddPackageGroups, SinglePackageTvrAndUnknownProducts) {
    const uretim::ProductMap products = {{"TVR15", product("2", "Var", "Var")}};
    ProductionFileSummary summary;
    add_package_groups(summary, products, "TVR15BTG", "TVR15BTG Ünite", 1);
    add_package_groups(summary, products, "TVR15", "TVR15BTG Ünite", 1);
    EXPECT_EQ(summary.tek_paket_urunler.at("TVR15BTG Ünite"), (GroupCount{2, 2}));
    EXPECT_TRUE(summary.govde_paketi_urunler.empty());
    EXPECT_TRUE(summary.aksesuar_paketi_urunler.empty());

    // Without kulp and ayak the same model is split again: body, door and the TVR upper module
    // each get an entry of 3 pieces. The summary is reused, so the accessory map being empty holds
    // for both products.
    const uretim::ProductMap plain = {{"TVR15", product("2")}};
    add_package_groups(summary, plain, "TVR15 Ünite", "T", 3);
    EXPECT_EQ(summary.govde_paketi_urunler.at("T"), (GroupCount{1, 3}));
    EXPECT_EQ(summary.tvr_ust_modul_urunler.at("T"), (GroupCount{1, 3}));
    EXPECT_EQ(summary.kapak_paketi_urunler.at("T"), (GroupCount{1, 3}));
    EXPECT_TRUE(summary.aksesuar_paketi_urunler.empty());

    // A model missing from the map, an empty map and a blank description each end without an entry
    // and without an error.
    ProductionFileSummary untouched;
    add_package_groups(untouched, plain, "TSA12 Ünite", "U", 3);
    add_package_groups(untouched, {}, "TVR15", "U", 3);
    add_package_groups(untouched, plain, "   ", "U", 3);
    EXPECT_TRUE(untouched.govde_paketi_urunler.empty());
    EXPECT_TRUE(untouched.tek_paket_urunler.empty());
}

// The first number counts the calls and the second sums the pieces in 32 unsigned bits: 4294967295
// + 2 wraps to 1, while the entries still read 2.
TEST(AddGroupEntry, WrapsAroundAt32Bits) {
    GroupMap map;
    add_group_entry(map, "A", 4294967295u);
    add_group_entry(map, "A", 2);
    EXPECT_EQ(map.at("A"), (GroupCount{2, 1}));
}

}  // namespace
}  // namespace varduna::rapor
