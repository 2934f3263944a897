// Unicode text helpers (ICU underneath). All texts are UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace varduna::platform {

// White_Space property: U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028,
// U+2029, U+202F, U+205F, U+3000.
bool is_white_space(char32_t c);
std::string trim(std::string_view text);
std::string_view trim_view(std::string_view text);

// Full, locale-free case mappings ("ß" -> "SS", "İ" -> "i̇").
std::string to_upper(std::string_view text);
std::string to_lower(std::string_view text);

// A letter or a number in the Unicode sense: Alphabetic, or general category Nd, Nl or No.
bool is_letter_or_number(char32_t c);

// Decodes UTF-8 into code points; every maximal ill-formed subsequence becomes one U+FFFD (the
// Unicode recommended practice: "\xE2\x82A" gives U+FFFD, "A").
std::u32string decode_utf8(std::string_view text);
void append_utf8(std::string& out, char32_t c);
std::string encode_utf8(std::u32string_view text);

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// Bytes that are not valid UTF-8 replaced by U+FFFD, one per maximal ill-formed subsequence (for
// child-process output and the like).
std::string utf8_lossy(std::string_view bytes);

// A name or a cell's text as a message quotes it: its first 200 characters (code points; an
// ill-formed byte sequence counts as one), followed by "…" when there were more, so that nothing a
// workbook holds makes a message as long as itself. Reads no further than the cut.
inline constexpr std::size_t max_quoted_characters = 200;
std::string message_excerpt(std::string_view text);
// A list of such texts in a message names at most this many and then "…": a heading row may be
// 16,384 cells wide.
inline constexpr std::size_t max_quoted_texts = 50;

// Splits at runs of white space, dropping empty pieces.
std::vector<std::string> split_white_space(std::string_view text);

}  // namespace varduna::platform
