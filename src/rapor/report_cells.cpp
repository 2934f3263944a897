/*
 * Brings headings to a common spelling, finds columns by them, and turns cells into numbers.
 * Headings and aliases go through the same normalisation, so they can be compared as bytes;
 * find_report_column expects headers that are already normalised and treats the aliases itself.
 */
#include "rapor/report_cells.hpp"

#include <cmath>

#include "platform/numbers.hpp"
#include "platform/text.hpp"
#include "uretim/cell_text.hpp"

namespace varduna::rapor {

namespace {

// A copy with every `from` replaced by `to`.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    // `from` must not be empty, or the search would never move on. Inserted text is not searched
    // again.
    for (std::size_t found = text.find(from); found != std::string_view::npos; found = text.find(from, at)) {
        out.append(text.substr(at, found - at)).append(to);
        at = found + from.size();
    }
    out.append(text.substr(at));
    return out;
}

}  // namespace

std::string normalise_report_header(std::string_view text) {
    // "İ" goes first: lower-casing would leave a combining dot after the "i".
    std::string folded = platform::to_lower(replace_all(text, "\u0130", "i"));
    static constexpr std::pair<std::string_view, std::string_view> letters[] = {
        {"\u0131", "i"}, {"\u015F", "s"}, {"\u011F", "g"}, {"\u00FC", "u"}, {"\u00F6", "o"}, {"\u00E7", "c"}};
    for (const auto& [letter, ascii] : letters) {
        // The search avoids a needless copy when the letter is absent.
        if (folded.find(letter) != std::string::npos) folded = replace_all(folded, letter, ascii);
    }
    return platform::trim(folded);
}

std::vector<std::string> normalise_header_row(const platform::Row& row) {
    std::vector<std::string> headers;
    headers.reserve(row.size());
    for (const auto& cell : row) headers.push_back(normalise_report_header(uretim::cell_text(cell)));
    return headers;
}

std::vector<std::string> normalise_aliases(std::span<const std::string_view> aliases) {
    std::vector<std::string> normalised;
    normalised.reserve(aliases.size());
    for (auto alias : aliases) normalised.push_back(normalise_report_header(alias));
    return normalised;
}

std::optional<std::size_t> find_report_column(const std::vector<std::string>& headers,
                                              std::span<const std::string_view> aliases) {
    const auto wanted = normalise_aliases(aliases);
    // Headings form the outer loop, so position beats alias order: with headings "adet", "urun"
    // and aliases "urun", "adet" the result is 0. An empty alias would match the first heading.
    for (std::size_t i = 0; i < headers.size(); ++i) {
        for (const auto& alias : wanted) {
            if (headers[i].find(alias) != std::string::npos) return i;
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> find_quantity_column(const std::vector<std::string>& headers) {
    // The test comes before the decrement, so the unsigned index ends at 0 without wrapping into
    // the loop body.
    for (std::size_t i = headers.size(); i-- > 0;) {
        if (headers[i] == "#") return i;
    }
    static constexpr std::string_view adet[] = {"adet"};
    return find_report_column(headers, adet);
}

double cell_number(const platform::Cell& cell) {
    switch (cell.kind) {
        case platform::CellKind::integer: return static_cast<double>(cell.integer);
        case platform::CellKind::decimal: return cell.number;
        // Text that does not parse counts as 0, which cell_count then raises to 1.
        case platform::CellKind::text: return platform::parse_decimal(replace_byte(cell.text, ',', '.')).value_or(0.0);
        default: return 0.0;
    }
}

std::uint32_t cell_count(const platform::Cell& cell) {
    const double rounded = platform::round_half_away_from_zero(cell_number(cell));
    // NaN needs its own test because comparisons with it are false. A text cell "2,5" becomes 2.5
    // and rounds to 3; 0 and negative values give 1.
    if (std::isnan(rounded) || rounded <= 1.0) return 1;
    // The clamp has to precede the cast, since converting a double beyond the 32-bit range is
    // undefined.
    if (rounded >= 4294967295.0) return 4294967295u;
    return static_cast<std::uint32_t>(rounded);
}

std::string replace_byte(std::string_view text, char from, char to) {
    std::string copy(text);
    for (auto& c : copy) {
        if (c == from) c = to;
    }
    return copy;
}

}  // namespace varduna::rapor
