/*
 * Decodes, checks, repairs, trims, splits and case-maps UTF-8 text. The loops over bytes rest on
 * decode_at, which reports a length of at least one even for broken input, so adding that length
 * always moves them forward. Ill-formed bytes are handled by each caller in its own way: replaced,
 * refused, or kept as ordinary text. ICU supplies the character properties and the case mapping of
 * non-ASCII text.
 */
#include "platform/text.hpp"

#include <cstdint>
#include <cstring>

#include <unicode/uchar.h>
#include <unicode/ucasemap.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace varduna::platform {

namespace {

constexpr char32_t replacement_character = 0xFFFD;

bool is_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Decodes one well-formed sequence at `i`, or reports the length of the maximal ill-formed
// subpart there (the stretch that one U+FFFD replaces).
struct Decoded {
    char32_t code_point;
    std::size_t length;
    bool valid;
};

// Needs i < text.size(). The lead byte fixes how many bytes follow and gives the top bits; each
// following byte adds six more. C3 A9 starts as 0x03 and becomes (0x03 << 6) | 0x29 = U+00E9.
Decoded decode_at(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) return {lead, 1, true};
    std::size_t needed;
    char32_t code_point;
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 1;
        code_point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        needed = 2;
        code_point = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        needed = 3;
        code_point = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        // 80..C1 and F5..FF cannot start a sequence, so such a byte is an ill-formed stretch of
        // its own.
        return {replacement_character, 1, false};
    }
    for (std::size_t k = 1; k <= needed; ++k) {
        // Text that ends inside a sequence makes one ill-formed stretch of the k bytes that are
        // there.
        if (i + k >= text.size()) return {replacement_character, k, false};
        const unsigned char next = byte(i + k);
        // Only the second byte has a narrowed range; later ones take any continuation byte.
        const unsigned char lo = k == 1 ? low : 0x80, hi = k == 1 ? high : 0xBF;
        // The length k leaves out the offending byte, so the caller decodes it afresh. E0 80 fails
        // at k = 1 and yields two U+FFFD: one for E0, one for the stray 80.
        if (next < lo || next > hi) return {replacement_character, k, false};
        code_point = (code_point << 6) | (next & 0x3F);
    }
    return {code_point, needed + 1, true};
}

// The start of the last code point before `end`, when that is one well-formed sequence.
std::optional<Decoded> decode_before(std::string_view text, std::size_t end) {
    // Needs end > 0. Walks back over continuation bytes, at most four bytes in all, to a possible
    // lead byte.
    std::size_t start = end;
    while (start > 0 && end - start < 4) {
        --start;
        if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80) break;
    }
    Decoded decoded = decode_at(text, start);
    // The sequence must finish exactly at `end`. In "A\x80" the walk stops at "A", whose length 1
    // does not reach the end, so the stray byte is not mistaken for part of it.
    if (!decoded.valid || start + decoded.length != end) return std::nullopt;
    return decoded;
}

enum class CaseMapping { upper, lower };

// The root locale (""), never the process's: no Turkish or Lithuanian special rules. The map is
// only read after it is made, which ICU allows from any thread.
const UCaseMap* root_case_map() {
    static const std::unique_ptr<UCaseMap, decltype(&ucasemap_close)> map = [] {
        UErrorCode status = U_ZERO_ERROR;
        return std::unique_ptr<UCaseMap, decltype(&ucasemap_close)>(ucasemap_open("", 0, &status), &ucasemap_close);
    }();
    return map.get();
}

std::string map_case(std::string_view text, CaseMapping mapping) {
    // Under root rules ASCII letters map within ASCII, so such text needs neither ICU nor a larger
    // buffer.
    if (is_ascii(text)) {
        std::string result(text);
        for (char& c : result) {
            if (mapping == CaseMapping::upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            if (mapping == CaseMapping::lower && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return result;
    }
    // ICU maps UTF-8 directly when it is well-formed; broken bytes become U+FFFD first.
    std::string lossy;
    // `text` may now view `lossy`, which is why that string is declared outside the condition: it
    // has to live until the mapping is done.
    if (!is_valid_utf8(text)) text = lossy = utf8_lossy(text);
    const UCaseMap* case_map = root_case_map();
    std::string result(text.size() * 3 + 16, '\0');  // room for the growth of full mappings; the loop grows it further when needed
    for (;;) {
        UErrorCode status = U_ZERO_ERROR;
        const auto length = (mapping == CaseMapping::upper ? ucasemap_utf8ToUpper : ucasemap_utf8ToLower)(
            case_map, result.data(), static_cast<int32_t>(result.size()), text.data(),
            static_cast<int32_t>(text.size()), &status);
        // On overflow ICU still returns the full length needed, so the next pass fits.
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            result.resize(static_cast<std::size_t>(length));
            continue;
        }
        // Cuts the buffer to the length written; any other failure gives an empty string.
        result.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
        return result;
    }
}

}  // namespace

bool is_white_space(char32_t c) {
    if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

// The result views the caller's bytes and lives no longer than they do. Ill-formed bytes stop the
// trimming on either side and are kept.
std::string_view trim_view(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        Decoded decoded = decode_at(text, begin);
        if (!decoded.valid || !is_white_space(decoded.code_point)) break;
        begin += decoded.length;
    }
    std::size_t end = text.size();
    // Stopping at `begin` makes text of nothing but white space an empty view.
    while (end > begin) {
        auto decoded = decode_before(text, end);
        if (!decoded || !is_white_space(decoded->code_point)) break;
        end -= decoded->length;
    }
    return text.substr(begin, end - begin);
}

std::string trim(std::string_view text) { return std::string(trim_view(text)); }

std::string to_upper(std::string_view text) { return map_case(text, CaseMapping::upper); }
std::string to_lower(std::string_view text) { return map_case(text, CaseMapping::lower); }

bool is_letter_or_number(char32_t c) {
    const auto code_point = static_cast<UChar32>(c);
    if (u_hasBinaryProperty(code_point, UCHAR_ALPHABETIC)) return true;
    // Alphabetic does not cover digits: "5" is found here as Nd and "½" as No.
    const int8_t category = u_charType(code_point);
    return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
}

std::u32string decode_utf8(std::string_view text) {
    std::u32string result;
    // A code point takes at least one byte, so the byte count is an upper bound and the string
    // never reallocates.
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        Decoded decoded = decode_at(text, i);
        // For an ill-formed stretch decode_at already returns U+FFFD as the code point, so `valid`
        // need not be looked at.
        result.push_back(decoded.code_point);
        i += decoded.length;
    }
    return result;
}

void append_utf8(std::string& out, char32_t c) {
    // Surrogates and values past U+10FFFF have no UTF-8 form; replacing them keeps the output
    // well-formed.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = replacement_character;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        // U+1F600 gives F0 9F 98 80: its top three bits are zero, then come 0x1F, 0x18 and 0x00.
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string encode_utf8(std::u32string_view text) {
    std::string result;
    result.reserve(text.size());
    for (char32_t c : text) append_utf8(result, c);
    return result;
}

bool is_valid_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        // Whole workbook parts pass through here; skip ASCII eight bytes at a time.
        std::uint64_t word;
        if (i + sizeof word <= text.size()) {
            // memcpy because the position may be unaligned. The mask tests the top bit of each
            // byte, so byte order does not matter.
            std::memcpy(&word, text.data() + i, sizeof word);
            if ((word & 0x8080808080808080ull) == 0) {
                i += sizeof word;
                continue;
            }
        }
        // Reached for the last few bytes and for words holding a non-ASCII byte; after one step
        // the fast path is tried again.
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        Decoded decoded = decode_at(text, i);
        if (!decoded.valid) return false;
        i += decoded.length;
    }
    return true;
}

std::string utf8_lossy(std::string_view bytes) {
    std::string result;
    // Only a first guess: a single broken byte grows to the three bytes of U+FFFD.
    result.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        Decoded decoded = decode_at(bytes, i);
        if (decoded.valid)
            result.append(bytes.substr(i, decoded.length));
        else
            append_utf8(result, replacement_character);
        i += decoded.length;
    }
    return result;
}

std::string message_excerpt(std::string_view text) {
    std::size_t end = 0;
    for (std::size_t characters = 0; end < text.size(); ++characters) {
        // Tested only while text remains, so exactly 200 characters come back whole, without "…".
        if (characters == max_quoted_characters) return std::string(text.substr(0, end)) + "…";
        end += decode_at(text, end).length;
    }
    return std::string(text);
}

std::vector<std::string> split_white_space(std::string_view text) {
    std::vector<std::string> pieces;
    std::size_t piece_start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        Decoded decoded = decode_at(text, i);
        // Ill-formed bytes are never separators; they stay in their piece unchanged.
        if (decoded.valid && is_white_space(decoded.code_point)) {
            // In "a  b" the first blank closes "a" and moves the start to 2; at the second blank i
            // equals the start, so no empty piece is added.
            if (i > piece_start) pieces.emplace_back(text.substr(piece_start, i - piece_start));
            piece_start = i + decoded.length;
        }
        i += decoded.length;
    }
    // The last piece has no separator after it to close it.
    if (i > piece_start) pieces.emplace_back(text.substr(piece_start, i - piece_start));
    return pieces;
}

}  // namespace varduna::platform
