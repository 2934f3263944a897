// One number grammar, one formatter of each kind, one rounding: every reader and writer uses these.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varduna::platform {

// The decimal floating-point grammar: optional sign, digits with an optional point (at least one
// digit), optional exponent; or "inf", "infinity", "nan" in any case. The whole text must match (no
// trimming). Gives the nearest double, or nullopt.
std::optional<double> parse_decimal(std::string_view text);

// Shortest text that reads back as the same double, never with an exponent (1e-7 -> "0.0000001",
// 1e20 -> "100000000000000000000"); "inf", "-inf", "NaN" for the non-finite values.
std::string format_shortest(double value);

// The exact integer a whole double holds, all digits, no point ("-0" for negative zero).
// Precondition: value is finite and whole.
std::string format_exact_integer(double value);

// Whole decimals as exact integer digits, other values in shortest form (the cell-text rule).
std::string format_decimal_cell(double value);

// Half away from zero (2.5 -> 3, -2.5 -> -3).
double round_half_away_from_zero(double value);

}  // namespace varduna::platform
