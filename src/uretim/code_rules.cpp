/*
 * Builds comparison keys for product codes and shipping codes, so that different spellings of one
 * code compare equal.
 */
#include "uretim/code_rules.hpp"

#include <algorithm>
#include <cmath>

#include "platform/numbers.hpp"
#include "platform/regex.hpp"
#include "platform/text.hpp"

namespace varduna::uretim {

namespace {

// The search takes the leftmost place from which an ending reaches the end of the code, so
// "TSA01ATG" loses "ATG" as a whole. A code that is nothing but an ending becomes empty.
VARDUNA_REGEX(variant_suffix_pattern, "(BTG|BTS|ATG|DBG|DBS|DBT|BAS|ATS|AG|AS|AT|BG|BS|BT|DB|A|B|T)$")

constexpr double shipping_code_min = 1e10;
constexpr double shipping_code_max = 1e20;

// std::round moves halves away from zero, so ties are redone on half the value: 2.5 gives 2 and
// 3.5 gives 4.
double round_half_to_even(double value) {
    const double rounded = std::round(value);
    if (std::fabs(rounded - value) == 0.5) return 2.0 * std::round(value / 2.0);
    return rounded;
}

}  // namespace

std::string strip_variant_suffix(std::string_view code) {
    auto match = variant_suffix_pattern().search(code);
    if (!match) return std::string(code);
    return std::string(code.substr(0, match->begin()));
}

std::string normalise_shipping_code(std::string_view text) {
    const std::string_view trimmed = platform::trim_view(text);
    if (auto number = platform::parse_decimal(trimmed);
        number && *number >= shipping_code_min && *number <= shipping_code_max) {
        return platform::format_exact_integer(round_half_to_even(*number));
    }
    // For text made only of zeros the search returns npos, and min turns that into the length,
    // giving an empty key.
    return std::string(trimmed.substr(std::min(trimmed.find_first_not_of('0'), trimmed.size())));
}

}  // namespace varduna::uretim
