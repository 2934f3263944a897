/*
 * Folds headings to a plain comparable form and finds columns by alias. Headings and aliases both
 * pass through normalise_header, so case, accents and punctuation do not affect a match.
 * find_shipping_column folds the headings itself and hands over to find_folded_column, which
 * expects them already folded.
 */
#include "uretim/header_search.hpp"

#include <vector>

#include "platform/text.hpp"

namespace varduna::uretim {

namespace {

// The letters the readers fold to one ASCII letter; 0 when the character is not one of them.
char folded_letter(char32_t c) {
    switch (c) {
        case U'ı': case U'î': case U'ï': return 'i';
        case U'à': case U'á': case U'â': return 'a';
        case U'ç': return 'c';
        case U'è': case U'é': case U'ê': return 'e';
        case U'ö': return 'o';
        case U'ù': case U'ú': case U'û': case U'ü': return 'u';
        case U'ğ': return 'g';
        case U'ş': return 's';
        default: return 0;
    }
}

bool is_ascii_alnum(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
}

}  // namespace

std::string normalise_header(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool pending_space = false;
    // A separator is only remembered, and its space is written when the next kept character
    // arrives. This drops leading and trailing spaces and joins runs: "  Ürün-Kodu: " becomes
    // "urun kodu".
    const auto put = [&](auto&& append) {
        if (pending_space && !out.empty()) out.push_back(' ');
        pending_space = false;
        append();
    };
    for (const char32_t c : platform::decode_utf8(platform::to_lower(text))) {
        // Marks are skipped without setting pending_space, since otherwise a letter followed by a
        // combining mark would split its word in two.
        if (c >= 0x300 && c <= 0x36F) continue;
        if (const char folded = folded_letter(c)) {
            put([&] { out.push_back(folded); });
        } else if (is_ascii_alnum(c)) {
            put([&] { out.push_back(static_cast<char>(c)); });
        } else if (platform::is_letter_or_number(c)) {
            // Letters and digits of other scripts are kept as they are, so such headings can still
            // be compared.
            put([&] { platform::append_utf8(out, c); });
        } else {
            pending_space = true;
        }
    }
    return out;
}

std::optional<std::size_t> find_shipping_column(std::span<const std::string> headings,
                                                std::span<const std::string_view> aliases) {
    std::vector<std::string> folded;
    folded.reserve(headings.size());
    for (const std::string& heading : headings) folded.push_back(normalise_header(heading));
    return find_folded_column(folded, aliases);
}

std::optional<std::size_t> find_folded_column(std::span<const std::string> folded_headings,
                                              std::span<const std::string_view> aliases) {
    struct Alias {
        std::string folded;
        bool exact;
    };
    std::vector<Alias> folded_aliases;
    folded_aliases.reserve(aliases.size());
    for (std::string_view alias : aliases) {
        // The "=" has to be noted before folding, because normalise_header would treat it as a
        // separator and lose it.
        const bool exact = alias.starts_with('=');
        while (alias.starts_with('=')) alias.remove_prefix(1);
        folded_aliases.push_back({normalise_header(alias), exact});
    }
    // Headings form the outer loop, so the leftmost matching column wins whatever the order of the
    // aliases.
    for (std::size_t i = 0; i < folded_headings.size(); ++i) {
        const std::string& heading = folded_headings[i];
        for (const Alias& alias : folded_aliases) {
            // An alias without "=" should hold at least one letter or digit. Folded to empty text,
            // it would be contained in every heading and select the first column.
            if (alias.exact ? heading == alias.folded : heading.find(alias.folded) != std::string::npos) return i;
        }
    }
    return std::nullopt;
}

}  // namespace varduna::uretim
