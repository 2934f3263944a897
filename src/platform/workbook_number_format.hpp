// Which number formats show a cell's number as a date, a time or a duration.
#pragma once

#include <cstdint>
#include <string_view>

namespace varduna::platform {

// Built-in formats 14-22 (dates and times) and 45-47 (minutes and seconds, elapsed hours).
bool is_builtin_date_format(std::uint32_t id);

// A custom format code with a day, month, year, hour or second token (d m y h s, either case)
// outside quoted text, backslash escapes, _x and *x spacing/fill, and [..] brackets; the elapsed
// time brackets [h], [mm], [ss] and the like count as tokens.
bool is_date_format_code(std::string_view code);

}  // namespace varduna::platform
