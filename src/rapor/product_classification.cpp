/*
 * Derives codes, colour words, families and package groups from the product text of a row. Model
 * and variant codes share one path: the first word is cut out, upper-cased and split where its
 * leading letters and digits end. The family instead comes from the start of the whole trimmed
 * text. Package groups look the product up by its first word without the variant suffix, then let
 * the package count and the product's attributes decide which maps of the summary receive the row.
 * Apart from those maps no state is kept between calls.
 */
#include "rapor/product_classification.hpp"

#include <array>
#include <cmath>
#include <utility>

#include "platform/numbers.hpp"
#include "platform/text.hpp"
#include "rapor/report_cells.hpp"
#include "uretim/code_rules.hpp"

namespace varduna::rapor {

namespace {

// One code point at `at` and its length; a byte that starts no valid sequence stands for itself,
// which is never white space.
std::pair<char32_t, std::size_t> next_code_point(std::string_view text, std::size_t at) {
    // The lead byte's high bits give the sequence length. `at` must lie inside the text.
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    // Stepping on by one byte keeps the caller's loop moving through a bad or cut-off sequence.
    if (length == 0 || at + length > text.size()) return {0xFFFD, 1};
    if (length == 1) return {lead, 1};
    // The shift masks off the length bits, then each following byte adds six bits. C5 9F: C5
    // leaves 05, 9F leaves 1F, and together they give 15F, the letter "ş".
    char32_t c = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        // Just the lead byte is consumed, so the byte that broke the sequence is read again on its
        // own; a space there still ends the word.
        if ((next & 0xC0) != 0x80) return {0xFFFD, 1};
        c = (c << 6) | (next & 0x3F);
    }
    return {c, length};
}

// The first word upper-cased, as model and variant codes read it.
std::optional<std::string> upper_first_word(std::string_view text) {
    const auto word = first_word(text);
    if (!word) return std::nullopt;
    return platform::to_upper(*word);
}

// Length of the "^[A-Z]+[0-9]+" match at the start of the word, 0 when there is none.
std::size_t model_code_length(std::string_view word) {
    // Both parts are required: "KA7X" gives 3, while "KA" and "12A" give 0. The ranges are ASCII,
    // so a letter such as "Ş" ends the run.
    std::size_t i = 0;
    while (i < word.size() && word[i] >= 'A' && word[i] <= 'Z') ++i;
    if (i == 0) return 0;
    const std::size_t letters = i;
    while (i < word.size() && word[i] >= '0' && word[i] <= '9') ++i;
    return i == letters ? 0 : i;
}

// A value that parses is judged by its number, so "0,0" means no doors although attribute_is_set
// would accept it. Other text falls back to the word list, where "YOK" fails and "VAR" passes.
bool door_test(std::string_view kapak_sayisi) {
    if (const auto number = attribute_number(kapak_sayisi)) return *number > 0.0;  // NaN fails
    return attribute_is_set(kapak_sayisi);
}

}  // namespace

// The result is a view into `text` and must not outlive it. Both loops advance by whole code
// points, so the cut never splits a valid character.
std::optional<std::string_view> first_word(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        const auto [c, length] = next_code_point(text, start);
        if (!platform::is_white_space(c)) break;
        start += length;
    }
    if (start == text.size()) return std::nullopt;
    std::size_t end = start;
    while (end < text.size()) {
        const auto [c, length] = next_code_point(text, end);
        if (platform::is_white_space(c)) break;
        end += length;
    }
    return text.substr(start, end - start);
}

std::optional<std::string> model_code(std::string_view product_text) {
    auto word = upper_first_word(product_text);
    if (!word) return std::nullopt;
    const std::size_t length = model_code_length(*word);
    if (length == 0) return std::nullopt;
    word->resize(length);
    return word;
}

// The whole remainder is returned, whether it is a known colour code or not: "KA12-X" gives "-X".
// A bare model code such as "KA12" gives none.
std::optional<std::string> variant_code(std::string_view product_text) {
    const auto word = upper_first_word(product_text);
    if (!word) return std::nullopt;
    const std::size_t length = model_code_length(*word);
    if (length == 0) return std::nullopt;
    auto rest = platform::trim(std::string_view(*word).substr(length));
    if (rest.empty()) return std::nullopt;
    return rest;
}

std::string variant_colour_name(std::string_view code) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 23> colours{{
        {"A", "Antrasit"},
        {"B", "Beyaz"},
        {"D", "Safir Meşe"},
        {"G", "Gold"},
        {"S", "Silver"},
        {"T", "Traverten"},
        {"AG", "Antrasit - Gold"},
        {"AS", "Antrasit - Silver"},
        {"AT", "Antrasit - Traverten"},
        {"BG", "Beyaz - Gold"},
        {"BS", "Beyaz - Silver"},
        {"BT", "Beyaz - Traverten"},
        {"DB", "Safir Meşe - Beyaz"},
        {"ATG", "Antrasit - Traverten - Gold"},
        {"ATS", "Antrasit - Traverten - Silver"},
        {"BTG", "Beyaz - Traverten - Gold"},
        {"BTS", "Beyaz - Traverten - Silver"},
        {"BAS", "Beyaz - Antrasit - Silver"},
        {"DBG", "Safir Meşe - Beyaz - Gold"},
        {"DBS", "Safir Meşe - Beyaz - Silver"},
        {"DBT", "Safir Meşe - Beyaz - Traverten"},
        {"DBTG", "Safir Meşe - Beyaz - Traverten - Gold"},
        {"DBTS", "Safir Meşe - Beyaz - Traverten - Silver"},
    }};
    // The match is exact in case and letter order: "DB" is found, while "BD" and "db" end as
    // "Diğer".
    for (const auto& [known, words] : colours) {
        if (known == code) return std::string(words);
    }
    return "Diğer";
}

std::optional<std::string> product_family(std::string_view product_text) {
    const std::string text = platform::to_upper(platform::trim_view(product_text));
    if (text.empty()) return std::nullopt;
    std::size_t prefix = 0;
    for (std::string_view three : {"TDA", "TSA", "TVR"}) {
        if (text.starts_with(three)) prefix = 3;
    }
    if (prefix == 0 && (text.starts_with("KA") || text.starts_with("DA"))) prefix = 2;
    if (prefix == 0) return std::nullopt;
    // The digits are optional and stop at two, so "tsa105 x" gives "TSA10" and a bare "KA" gives
    // "KA".
    const auto digits = leading_digits(std::string_view(text).substr(prefix), 2);
    return text.substr(0, prefix + digits.size());
}

std::string_view leading_digits(std::string_view text, std::size_t limit) {
    std::size_t n = 0;
    while (n < text.size() && n < limit && text[n] >= '0' && text[n] <= '9') ++n;
    return text.substr(0, n);
}

bool attribute_is_set(std::string_view value) {
    const std::string upper = platform::to_upper(platform::trim_view(value));
    // The trimmed value has to equal an entry as a whole, so "0" is unset but "00" counts as set.
    for (std::string_view unset : {"", "-", "0", "YOK", "???", "NONE", "NULL"}) {
        if (upper == unset) return false;
    }
    return true;
}

std::optional<double> attribute_number(std::string_view value) {
    return platform::parse_decimal(replace_byte(platform::trim_view(value), ',', '.'));
}

// One call stands for one row, whatever its package count; a new name starts from zero for both
// figures.
void add_group_entry(GroupMap& map, const std::string& display_name, std::uint32_t package_count) {
    auto& entry = map[display_name];
    entry.rows += 1;
    entry.packages += package_count;
}

void add_package_groups(ProductionFileSummary& summary, const uretim::ProductMap& products,
                        std::string_view product_text, const std::string& display_name,
                        std::uint32_t package_count) {
    const auto word = upper_first_word(product_text);
    if (!word) return;
    const std::string key = uretim::strip_variant_suffix(*word);
    // The suffix is stripped so that colour variants share one product entry. A product that is
    // not in the map adds nothing to the groups.
    const auto found = products.find(key);
    if (found == products.end()) return;
    const auto& product = found->second;
    // A count of 0 lands here too and is booked as one package.
    if (package_count < 2) {
        add_group_entry(summary.tek_paket_urunler, display_name, 1);
        return;
    }
    // From two packages on, the groups overlap and each gets the full count. A TVR product with
    // doors, no accessories and 3 packages adds 1 row and 3 packages to three groups, so adding
    // the groups together counts packages more than once.
    add_group_entry(summary.govde_paketi_urunler, display_name, package_count);
    if (key.starts_with("TVR")) add_group_entry(summary.tvr_ust_modul_urunler, display_name, package_count);
    if (door_test(product.kapak_sayisi)) add_group_entry(summary.kapak_paketi_urunler, display_name, package_count);
    // One set attribute is enough, and several still add a single entry.
    if (attribute_is_set(product.kulp) || attribute_is_set(product.pleksi) || attribute_is_set(product.lazer) ||
        attribute_is_set(product.ayak)) {
        add_group_entry(summary.aksesuar_paketi_urunler, display_name, package_count);
    }
}

}  // namespace varduna::rapor
