// Checks that values placed into a PowerShell script stay string literals: the script is read the
// way PowerShell's tokenizer reads single-quoted strings, against the same script built with plain
// marker values.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace varduna::test {

// Byte length of a single quotation mark at `i` (' or U+2018..U+201B), 0 when there is none.
inline std::size_t single_quote_at(std::string_view text, std::size_t i) {
    if (i < text.size() && text[i] == '\'') return 1;
    for (const std::string_view mark : {"\u2018", "\u2019", "\u201A", "\u201B"}) {
        if (text.substr(i).starts_with(mark)) return mark.size();
    }
    return 0;
}

// The value of the single-quoted string starting at `start`, and the position after it.
inline std::optional<std::pair<std::string, std::size_t>> read_single_quoted(std::string_view text, std::size_t start) {
    std::size_t i = start + single_quote_at(text, start);
    if (i == start) return std::nullopt;
    std::string value;
    while (i < text.size()) {
        if (const std::size_t quote = single_quote_at(text, i)) {
            const std::size_t next = single_quote_at(text, i + quote);
            if (next == 0) return std::make_pair(value, i + quote);
            value.append(text.substr(i + quote, next));  // a doubled mark stands for the second one
            i += quote + next;
            continue;
        }
        value.push_back(text[i++]);
    }
    return std::nullopt;
}

// `script` equals `marker_script` except that each literal 'MARKER' of it stands as a literal
// holding values.at(MARKER).
inline ::testing::AssertionResult values_stay_literal(std::string_view script, std::string_view marker_script,
                                                      const std::map<std::string, std::string>& values) {
    std::size_t at_script = 0, at_marker = 0;
    while (true) {
        std::size_t next = std::string_view::npos;
        const std::pair<const std::string, std::string>* hit = nullptr;
        for (const auto& entry : values) {
            const std::size_t found = marker_script.find("'" + entry.first + "'", at_marker);
            if (found < next) next = found, hit = &entry;
        }
        const std::string_view fixed = marker_script.substr(at_marker, next - at_marker);
        if (script.substr(at_script, fixed.size()) != fixed) {
            return ::testing::AssertionFailure() << "script differs at byte " << at_script << ":\n" << script;
        }
        at_script += fixed.size();
        if (hit == nullptr) {
            if (at_script != script.size()) return ::testing::AssertionFailure() << "script runs on:\n" << script;
            return ::testing::AssertionSuccess();
        }
        const auto literal = read_single_quoted(script, at_script);
        if (!literal || literal->first != hit->second) {
            return ::testing::AssertionFailure() << "literal at byte " << at_script << " does not hold "
                                                 << hit->second << ":\n" << script;
        }
        at_script = literal->second;
        at_marker = next + hit->first.size() + 2;
    }
}

// Texts that would break out of a careless quoting.
inline const std::vector<std::string>& hostile_texts() {
    static const std::vector<std::string> texts = {
        "it's", "$(Remove-Item x)", "a`b", "a; b", "two  words", "say \"hi\"", "line\nbreak",
        "end'; Stop-Computer; '", "typo\u2019graphic\u2018", "back\\slash\\", "'",
    };
    return texts;
}

}  // namespace varduna::test
