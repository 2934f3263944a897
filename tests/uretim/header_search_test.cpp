/*
 * Checks how headings are folded to a plain form and how a column is found among them by a list of
 * aliases. The search is run twice for each case, once on raw headings and once on headings folded
 * beforehand, and both must give the same column.
 */
#include "uretim/header_search.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varduna::uretim {
namespace {

TEST(NormaliseHeader, FoldsTurkishLettersAccentsAndPunctuation) {
    // Dotted and dotless i, in either case, all fold to a plain i. A run of spaces and punctuation
    // becomes one space and vanishes at the ends: "İl / İlçe" gives "il ilce", and "---" gives
    // nothing.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Alıcı", "alici"},
        {"ALICI", "alici"},
        {"İlçe", "ilce"},
        {"İLÇE", "ilce"},
        {"İl / İlçe", "il ilce"},
        {"Ürün Açıklaması", "urun aciklamasi"},
        {"Sıra No.", "sira no"},
        {"kargo_kodu", "kargo kodu"},
        {"  Müşteri   Adı ", "musteri adi"},
        {"Paket #", "paket"},
        {"Stok-Kodu", "stok kodu"},
        {"Tél", "tel"},
        {"Año", "año"},      // letters outside the folding list stay as they are
        {"Größe ½", "große ½"},
        {"P.", "p"},
        {"", ""},
        {"---", ""},
        {"KAPAK\tADEDİ\n", "kapak adedi"},
    };
    for (const auto& [heading, folded] : cases) EXPECT_EQ(normalise_header(heading), folded) << heading;
}

TEST(FindShippingColumn, LeftmostHeadingThatAnyAliasMatchesWins) {
    using namespace std::string_view_literals;
    const std::vector<std::string_view> receiver = {"alıcı"sv, "alici"sv, "müşteri"sv, "musteri"sv, "müşteri adı"sv,
                                                    "musteri adi"sv, "ad soyad"sv, "cari"sv};
    // The leading = asks for the whole heading to equal the alias; without it, containing the
    // alias is enough.
    const std::vector<std::string_view> quantity = {"=a"sv, "adet"sv, "miktar"sv, "qty"sv};
    const std::vector<std::string_view> sequence = {"sira"sv, "sıra"sv, "no"sv, "sıra no"sv, "sira no"sv};
    struct Case {
        std::vector<std::string> headings;
        const std::vector<std::string_view>* aliases;
        std::optional<std::size_t> found;
    };
    // The position of the heading decides, not that of the alias: "Cari Kod" wins at 0 although
    // "cari" is the last receiver alias, and "Telefon No" wins through "no" before "Sıra" is
    // reached. "Sipariş Adedi" folds to "siparis adedi", which does not contain "adet".
    const std::vector<Case> cases = {
        {{"Sıra", "Alıcı Adı", "Ürün"}, &receiver, 1},
        {{"Cari Kod", "Alıcı"}, &receiver, 0},
        {{"Adet", "A"}, &quantity, 0},
        {{"Ad Soyad", "a."}, &quantity, 1},  // "=a" must equal, "adet" is not in "ad soyad"
        {{"Ad"}, &quantity, std::nullopt},
        {{"Toplam Adet"}, &quantity, 0},
        {{"Adet Sayısı"}, &quantity, 0},
        {{"Sipariş Adedi"}, &quantity, std::nullopt},
        {{"Telefon No", "Sıra"}, &sequence, 0},
        {{}, &receiver, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(find_shipping_column(c.headings, *c.aliases), c.found) << ::testing::PrintToString(c.headings);
        // Folding the headings once and searching the result must agree with the search that takes
        // them raw.
        std::vector<std::string> folded;
        for (const std::string& heading : c.headings) folded.push_back(normalise_header(heading));
        EXPECT_EQ(find_folded_column(folded, *c.aliases), c.found) << ::testing::PrintToString(folded);
    }
}

}  // namespace
}  // namespace varduna::uretim
