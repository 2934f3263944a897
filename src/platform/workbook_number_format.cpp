/*
 * Decides from a built-in id, or from one left-to-right scan of a custom code, whether a number is
 * shown as a date, time or duration, stopping at the first token outside literal text.
 */
#include "platform/workbook_number_format.hpp"

namespace varduna::platform {

namespace {

bool is_token(char c) {
    switch (c) {
        case 'd': case 'D': case 'm': case 'M': case 'y': case 'Y':
        case 'h': case 'H': case 's': case 'S': return true;
        default: return false;
    }
}

// [h], [hh], [m], [mm], [s], [ss], ...: a run of one elapsed-time letter.
bool is_elapsed(std::string_view inside) {
    if (inside.empty()) return false;
    // Setting bit 0x20 lowers ASCII letters, so [HH] and [h] match alike, while [Magenta] starts
    // with m but fails at its a.
    const char first = static_cast<char>(inside.front() | 0x20);
    if (first != 'h' && first != 'm' && first != 's') return false;
    for (char c : inside)
        if (static_cast<char>(c | 0x20) != first) return false;
    return true;
}

}  // namespace

bool is_builtin_date_format(std::uint32_t id) { return (id >= 14 && id <= 22) || (id >= 45 && id <= 47); }

bool is_date_format_code(std::string_view code) {
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '"') {
            // The scan resumes after the closing quote, so "day" 0 holds no token; an unclosed
            // quote ends it with false.
            const auto close = code.find('"', i + 1);
            if (close == std::string_view::npos) return false;
            i = close;
        } else if (c == '[') {
            const auto close = code.find(']', i + 1);
            if (close == std::string_view::npos) return false;
            if (is_elapsed(code.substr(i + 1, close - i - 1))) return true;
            i = close;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i;  // the next character is literal
        } else if (is_token(c)) {
            return true;
        }
    }
    return false;
}

}  // namespace varduna::platform
