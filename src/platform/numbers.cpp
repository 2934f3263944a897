/*
 * Converts between decimal text and doubles. parse_decimal strips the sign, recognises the special
 * words, has decimal_shape check the whole grammar and only then lets std::from_chars compute the
 * value; the shape also settles what an out-of-range result becomes. In the other direction
 * format_decimal_cell chooses between the exact digits of a whole number and the shortest
 * round-trip digits, and format_exact_integer falls back to the shortest form if its conversion
 * fails. The functions share no state, so they can be called in any order.
 */
#include "platform/numbers.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace varduna::platform {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// lower_word must already be in lower case, since only text is folded.
bool equals_ignoring_ascii_case(std::string_view text, std::string_view lower_word) {
    if (text.size() != lower_word.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower_word[i]) return false;
    }
    return true;
}

// What the grammar check learns about a finite number: enough to tell an overflow from an
// underflow when the conversion reports a result out of range.
struct DecimalShape {
    bool negative = false;
    bool all_zero = true;
    // For 12300 it is 4 and for 0.001e5 it is 2; it stays 0 while all_zero is true, so all_zero
    // has to be checked first.
    long long leading_power = 0;  // power of ten of the first non-zero digit
};

// Checks the whole text against: sign? (digits ("." digits?)? | "." digits) (("e"|"E") sign? digits)?
std::optional<DecimalShape> decimal_shape(std::string_view body, bool negative) {
    DecimalShape shape{negative, true, 0};
    std::size_t i = 0;
    long long integer_digits = 0, fraction_digits = 0;
    long long first_nonzero_integer = -1, first_nonzero_fraction = -1;
    // Leading zeros count as digits but not as the first non-zero one: 0012 gives integer_digits 4
    // and first_nonzero_integer 2, hence the power 4 - 1 - 2 = 1.
    for (; i < body.size() && is_digit(body[i]); ++i, ++integer_digits)
        if (body[i] != '0' && first_nonzero_integer < 0) first_nonzero_integer = integer_digits;
    if (i < body.size() && body[i] == '.') {
        for (++i; i < body.size() && is_digit(body[i]); ++i, ++fraction_digits)
            if (body[i] != '0' && first_nonzero_fraction < 0) first_nonzero_fraction = fraction_digits;
    }
    // Rejects the empty text, a lone point and a bare exponent, while "5." and ".5" both pass.
    if (integer_digits + fraction_digits == 0) return std::nullopt;
    long long exponent = 0;
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        ++i;
        bool exponent_negative = false;
        if (i < body.size() && (body[i] == '+' || body[i] == '-')) exponent_negative = body[i++] == '-';
        std::size_t digits_start = i;
        // Digits beyond the cap are still consumed, so a very long exponent stays valid without
        // overflowing the long long.
        for (; i < body.size() && is_digit(body[i]); ++i)
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (body[i] - '0');  // saturates
        if (i == digits_start) return std::nullopt;
        if (exponent_negative) exponent = -exponent;
    }
    if (i != body.size()) return std::nullopt;
    if (first_nonzero_integer >= 0) {
        shape.all_zero = false;
        shape.leading_power = integer_digits - 1 - first_nonzero_integer + exponent;
    } else if (first_nonzero_fraction >= 0) {
        shape.all_zero = false;
        shape.leading_power = -(first_nonzero_fraction + 1) + exponent;
    }
    return shape;
}

}  // namespace

std::optional<double> parse_decimal(std::string_view text) {
    bool negative = false;
    std::string_view body = text;
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    const double sign = negative ? -1.0 : 1.0;
    if (equals_ignoring_ascii_case(body, "inf") || equals_ignoring_ascii_case(body, "infinity"))
        return sign * std::numeric_limits<double>::infinity();
    if (equals_ignoring_ascii_case(body, "nan")) return std::copysign(std::numeric_limits<double>::quiet_NaN(), sign);

    // from_chars alone would also take a second minus sign, as in "+-5", so the grammar is checked
    // first.
    auto shape = decimal_shape(body, negative);
    if (!shape) return std::nullopt;
    double value = 0.0;
    auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
    // from_chars leaves value unchanged here, so the shape decides: 1e400 has power 400 and
    // becomes infinity, 1e-400 has power -400 and becomes zero.
    if (error == std::errc::result_out_of_range) {
        // The nearest double of a too large magnitude is infinity, of a too small one zero.
        value = !shape->all_zero && shape->leading_power >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (error != std::errc{} || end != body.data() + body.size()) {
        return std::nullopt;
    }
    return sign * value;
}

std::string format_shortest(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";

    // Shortest round-trip digits from the scientific form, then laid out without an exponent.
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    (void)error;  // 64 bytes always suffice for a double
    std::string_view scientific(buffer, static_cast<std::size_t>(end - buffer));
    std::size_t e_position = scientific.find('e');
    std::string_view mantissa = scientific.substr(0, e_position);
    int exponent = 0;
    std::string_view exponent_text = scientific.substr(e_position + 1);
    // The integer from_chars accepts a minus sign but no plus, and to_chars writes "e+20".
    if (exponent_text.front() == '+') exponent_text.remove_prefix(1);
    std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);

    std::string result;
    if (mantissa.front() == '-') {
        result.push_back('-');
        mantissa.remove_prefix(1);
    }
    std::string digits;
    for (char c : mantissa)
        if (c != '.') digits.push_back(c);

    const int digit_count = static_cast<int>(digits.size());
    const int point = exponent + 1;  // digits before the decimal point
    // Digits 12345 with point 3 give 123.45; 1e-7 has point -6 and gets six zeros after "0.", and
    // 1e20 has point 21 and gets twenty zeros appended.
    if (point <= 0) {
        result += "0.";
        result.append(static_cast<std::size_t>(-point), '0');
        result += digits;
    } else if (point >= digit_count) {
        result += digits;
        result.append(static_cast<std::size_t>(point - digit_count), '0');
    } else {
        result.append(digits, 0, static_cast<std::size_t>(point));
        result.push_back('.');
        result.append(digits, static_cast<std::size_t>(point));
    }
    return result;
}

std::string format_exact_integer(double value) {
    // The largest double has 309 integer digits.
    char buffer[400];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 0);
    if (error != std::errc{}) return format_shortest(value);
    return std::string(buffer, end);
}

std::string format_decimal_cell(double value) {
    // For infinities and NaN the difference is NaN, so they go to format_shortest. Whole values
    // can differ between the two forms: 1e23 gives 99999999999999991611392 here, but a 1 and 23
    // zeros there.
    if (value - std::trunc(value) == 0.0) return format_exact_integer(value);
    return format_shortest(value);
}

double round_half_away_from_zero(double value) { return std::round(value); }

}  // namespace varduna::platform
