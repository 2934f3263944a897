/*
 * Tests a URL against a list of glob entries. url_in_scope refuses unsuitable text, lower-cases
 * the scheme and then asks glob_match about the entries until one fits.
 */
#include "shell/url_scope.hpp"

#include <algorithm>

namespace varduna::shell {

bool glob_match(std::string_view pattern, std::string_view text) {
    // Iterative matcher with one backtrack point: linear in practice, never exponential.
    std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
    // On a mismatch the latest star takes one more character and matching resumes behind it. With
    // "*ab" on "aab", the first try fails at the second "a", the star then swallows one "a", and
    // "ab" matches the rest.
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool url_in_scope(std::span<const std::string> entries, std::string_view url) {
    if (std::ranges::any_of(url, [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; })) return false;
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos) return false;
    std::string folded(url);
    // Only the part before the colon is folded, so host and path stay case-sensitive. Entries are
    // not folded and need a lower-case scheme to match.
    std::transform(folded.begin(), folded.begin() + static_cast<std::ptrdiff_t>(colon), folded.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    return std::ranges::any_of(entries, [&](const std::string& entry) { return glob_match(entry, folded); });
}

}  // namespace varduna::shell
