/*
 * Builds the quoted text in one pass over the bytes, escaping quotes, backslashes and control
 * characters and copying the rest. It looks one byte ahead, because a C1 control takes two bytes
 * in UTF-8.
 */
#include "platform/debug_quoted.hpp"

#include <fmt/format.h>

namespace varduna::platform {

std::string debug_quoted(std::string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\0': out += "\\0"; break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    out += fmt::format("\\u{{{:x}}}", c);
                } else if (const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
                           c == 0xC2 && next >= 0x80 && next <= 0x9F) {
                    // U+0080 to U+009F, the C1 controls, are two bytes C2 80 to C2 9F.
                    out += fmt::format("\\u{{{:x}}}", next);
                    ++i;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

}  // namespace varduna::platform
