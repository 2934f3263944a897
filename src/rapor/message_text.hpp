// Fills the "{}" placeholders of a message text in order (g++ 12 has no <format>).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace varduna::rapor {

inline std::string fill(std::string_view pattern, std::initializer_list<std::string_view> values) {
    std::string out;
    out.reserve(pattern.size() + 64);
    auto value = values.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '{' && i + 1 < pattern.size() && pattern[i + 1] == '}' && value != values.end()) {
            out += *value++;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

}  // namespace varduna::rapor
