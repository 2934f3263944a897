// When two product codes or two shipping codes are the same thing.
#pragma once

#include <string>
#include <string_view>

namespace varduna::uretim {

// The code without one trailing colour or variant ending ("TSA01ATG" -> "TSA01").
std::string strip_variant_suffix(std::string_view code);

// Comparison key of a shipping code: numbers in [1e10, 1e20] as their whole digits, anything else
// trimmed without leading zeros.
std::string normalise_shipping_code(std::string_view text);

}  // namespace varduna::uretim
