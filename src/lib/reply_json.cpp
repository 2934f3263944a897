/*
 * Renders a Json tree as compact reply text. write_reply_json hands one string down the recursion,
 * write_value appends each node to it and calls itself for members and elements, and keys and
 * string values go through write_string for escaping. Floating-point numbers are laid out by
 * format_json_double, which other code can call for a single double.
 */
#include "lib/reply_json.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/text.hpp"

namespace varduna::lib {
namespace {

void write_string(std::string& out, const std::string& text) {
    // Names read from disk or workbooks may hold bytes that are not UTF-8; the page gets U+FFFD.
    const std::string checked = platform::is_valid_utf8(text) ? std::string() : platform::utf8_lossy(text);
    out += '"';
    // An empty `checked` means the text was valid, so the original is walked without a copy.
    for (char c : checked.empty() ? text : checked) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                // The cast matters where char is signed: bytes of 0x80 and above would be negative
                // there and be escaped as if they were control characters.
                if (static_cast<unsigned char>(c) < 0x20) {
                    static constexpr char hex[] = "0123456789abcdef";
                    out += "\\u00";
                    out += hex[(c >> 4) & 0xF];
                    out += hex[c & 0xF];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

void write_value(std::string& out, const Json& value) {
    switch (value.type()) {
        case Json::value_t::object: {
            out += '{';
            bool first = true;
            for (const auto& [key, item] : value.items()) {
                if (!first) out += ',';
                first = false;
                write_string(out, key);
                out += ':';
                write_value(out, item);
            }
            out += '}';
            break;
        }
        case Json::value_t::array: {
            out += '[';
            bool first = true;
            for (const auto& item : value) {
                if (!first) out += ',';
                first = false;
                write_value(out, item);
            }
            out += ']';
            break;
        }
        case Json::value_t::string: write_string(out, value.get_ref<const std::string&>()); break;
        case Json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; break;
        case Json::value_t::number_integer: out += std::to_string(value.get<std::int64_t>()); break;
        // Kept apart from the signed case so that values above the int64_t maximum keep their
        // digits.
        case Json::value_t::number_unsigned: out += std::to_string(value.get<std::uint64_t>()); break;
        case Json::value_t::number_float: out += format_json_double(value.get<double>()); break;
        // Null itself, and any kind JSON text has no form for.
        default: out += "null"; break;
    }
}

}  // namespace

std::string format_json_double(double value) {
    if (!std::isfinite(value)) return "null";
    // Shortest digits and their decimal exponent, laid out as 12.0, 0.001234 or 1e16.
    char buffer[40];
    // Without a precision, to_chars gives the shortest digits that read back as the same double.
    // The longest such text has 24 characters, so the buffer always suffices.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    std::string_view text(buffer, end - buffer);
    std::string out;
    if (text.front() == '-') {
        out += '-';
        text.remove_prefix(1);
    }
    const auto e = text.find('e');
    // atoi accepts the sign and leading zeros of "+01" or "-03"; the string copy supplies the
    // terminator that `buffer` lacks.
    const int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
    std::string digits;
    for (char c : text.substr(0, e)) {
        if (c != '.') digits += c;
    }
    const int length = static_cast<int>(digits.size());
    const int point = exponent + 1;  // digits before the decimal point
    // Whole values: 1200 has digits "12" and point 4, so two zeros and ".0" follow. Zero has digit
    // "0" and point 1 and gives 0.0.
    if (length <= point && point <= 16) {
        out += digits + std::string(point - length, '0') + ".0";
    } else if (0 < point && point <= 16) {
        // Here there are more digits than `point`, so both sides are filled: "125" with point 2
        // gives 12.5.
        out += digits.substr(0, point) + "." + digits.substr(point);
    } else if (-5 < point && point <= 0) {
        // 0.001234 has exponent -3, so point is -2 and two zeros precede "1234".
        out += "0." + std::string(-point, '0') + digits;
    } else {
        out += digits.substr(0, 1);
        if (length > 1) out += "." + digits.substr(1);
        out += "e" + std::to_string(exponent);
    }
    return out;
}

std::string write_reply_json(const Json& value) {
    std::string out;
    write_value(out, value);
    return out;
}

}  // namespace varduna::lib
