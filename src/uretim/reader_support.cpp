/*
 * Turns a signed decimal text into a 32-bit integer, or gives nothing when a character or the
 * range does not fit.
 */
#include "uretim/reader_support.hpp"


namespace varduna::uretim {

std::optional<std::int32_t> parse_int32(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    for (const char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    // Parse the magnitude wide so that "-2147483648" fits.
    std::int64_t magnitude = 0;
    for (const char c : text) {
        magnitude = magnitude * 10 + (c - '0');
        // Stopping inside the loop keeps a long run of digits from overflowing the 64-bit sum.
        if (magnitude > 2147483648LL) return std::nullopt;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

}  // namespace varduna::uretim
