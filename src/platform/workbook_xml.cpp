/*
 * Turns an in-memory XML text into a stream of events and turns raw character data into UTF-8
 * strings. A caller loops on next(), which handles text, comments and CDATA itself and hands tags
 * to read_tag(); both advance pos_ and keep the stack of open elements in step. Names, values and
 * texts are views into the document, so its buffer must outlive the scanner and every view taken
 * from it. Escapes are left in place until a caller passes a raw view to one of the append
 * functions, so a bad reference shows up there and not as an error event. Once a scan fails, every
 * later next() call reports an error.
 */
#include "platform/workbook_xml.hpp"

#include <array>
#include <charconv>
#include <cstdint>

namespace varduna::platform::xml {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Bytes that end a name, looked up by unsigned value; a signed char of 0x80 or above would give a
// negative index.
constexpr auto name_ends = [] {
    std::array<bool, 256> table{};
    for (unsigned char c : std::string_view(" \t\n\r/>=<")) table[c] = true;
    return table;
}();

// Scans a name from `p` to its end; `local_start` is where the part after the last ':' begins.
std::size_t scan_name(std::string_view doc, std::size_t p, std::size_t& local_start) {
    local_start = p;
    for (; p < doc.size(); ++p) {
        const char c = doc[p];
        if (name_ends[static_cast<unsigned char>(c)]) break;
        // Each colon moves the start on, so "x:row" gives a local start of 2 and the local name
        // "row".
        if (c == ':') local_start = p + 1;
    }
    return p;
}

// Encodes one code point as UTF-8: U+20AC falls in the three-byte range and becomes E2 82 AC.
// Surrogates and values above 0x10FFFF must be ruled out beforehand, as unescape does.
void append_code_point(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Literal character data with its line ends normalised: CR LF and a CR alone become LF.
void append_literal_text(std::string& out, std::string_view raw) {
    for (auto cr = raw.find('\r'); cr != std::string_view::npos; cr = raw.find('\r')) {
        out.append(raw.substr(0, cr)).push_back('\n');
        // Looking one byte ahead lets CR LF count as one line end: "a\r\nb\rc" comes out as
        // "a\nb\nc".
        const bool pair = cr + 1 < raw.size() && raw[cr + 1] == '\n';
        raw.remove_prefix(cr + (pair ? 2 : 1));
    }
    out.append(raw);
}

// A literal part of an attribute value: line ends normalised, then every white space character
// (the LF of a CR LF included, once) a space.
void append_literal_attribute(std::string& out, std::string_view raw) {
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // Stepping over the CR leaves its LF to become the single space, so "a\r\nb" gives "a b".
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
        out += is_space(raw[i]) ? ' ' : raw[i];
    }
}

// Replaces entity and character references; the literal text between them goes through
// `append_literal`. A reference gives its character as it stands, so "&#13;" stays a CR.
bool unescape(std::string& out, std::string_view raw, void (*append_literal)(std::string&, std::string_view)) {
    // Each round copies the literal text before an ampersand, then resolves one reference. On a
    // false return, out keeps whatever was appended before the bad reference.
    for (;;) {
        const auto amp = raw.find('&');
        append_literal(out, raw.substr(0, amp));
        if (amp == std::string_view::npos) return true;
        raw.remove_prefix(amp + 1);
        const auto semi = raw.find(';');
        // A reference body may have at most 12 characters, which leaves room for "#x10FFFF" with
        // some leading zeros; a stray ampersand far from a semicolon is refused here.
        if (semi == std::string_view::npos || semi > 12) return false;
        const std::string_view ref = raw.substr(0, semi);
        raw.remove_prefix(semi + 1);
        if (ref == "lt") out += '<';
        else if (ref == "gt") out += '>';
        else if (ref == "amp") out += '&';
        else if (ref == "quot") out += '"';
        else if (ref == "apos") out += '\'';
        else if (ref.size() > 1 && ref[0] == '#') {
            const bool hex = ref[1] == 'x';
            const std::string_view digits = ref.substr(hex ? 2 : 1);
            std::uint32_t code = 0;
            const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
            // The whole body must be digits: "#12a" parses as 12 but stops early, so the end check
            // refuses it.
            if (digits.empty() || ec != std::errc{} || end != digits.data() + digits.size()) return false;
            // Zero, surrogate halves and values past the last Unicode code point have no valid
            // character to append.
            if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
            append_code_point(out, code);
        } else {
            return false;
        }
    }
}

}  // namespace

Scanner::Scanner(std::string_view document) : doc_(document) {
    // A UTF-8 byte order mark is stepped over, since next() would otherwise refuse it as text
    // outside the root.
    if (doc_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
    // NUL is no XML character; a text holding one would be cut short wherever it is written.
    if (doc_.find('\0') != std::string_view::npos) failed_ = true;
}

// An absent attribute and an empty one both give an empty view; has_attribute tells them apart.
// Prefixes are dropped, so "a:id" and "b:id" both answer to "id" and the first in the tag wins.
std::string_view Scanner::attribute(std::string_view local_name) const {
    for (const auto& a : attributes_)
        if (a.name == local_name) return a.value;
    return {};
}

bool Scanner::has_attribute(std::string_view local_name) const {
    for (const auto& a : attributes_)
        if (a.name == local_name) return true;
    return false;
}

Event Scanner::next() {
    if (failed_) return Event::error;
    // The second half of a self-closing tag: no input is consumed, and the element leaves the
    // stack only now, so depth() still counts it during its start event.
    if (pending_end_) {
        pending_end_ = false;  // name_ still holds the self-closed element's name
        open_.pop_back();
        return Event::end;
    }
    for (;;) {
        // Running out of input is a clean end only when a root was seen and everything is closed;
        // an empty document is therefore an error.
        if (pos_ >= doc_.size()) return open_.empty() && root_seen_ ? Event::done : fail();
        if (doc_[pos_] != '<') {
            const auto stop = doc_.find('<', pos_);
            const auto end = stop == std::string_view::npos ? doc_.size() : stop;
            text_ = doc_.substr(pos_, end - pos_);
            pos_ = end;
            if (open_.empty()) {
                // Only white space may stand outside the root element.
                for (char c : text_)
                    if (!is_space(c)) return fail();
                continue;
            }
            // Text may arrive in pieces: "a<!-- -->b" gives two text events, which a caller has to
            // join.
            cdata_ = false;
            return Event::text;
        }
        const char second = pos_ + 1 < doc_.size() ? doc_[pos_ + 1] : '\0';
        if (second != '?' && second != '!') return read_tag();
        const std::string_view rest = doc_.substr(pos_);
        if (second == '?') {
            const auto end = rest.find("?>");
            if (end == std::string_view::npos) return fail();
            pos_ += end + 2;
            continue;
        }
        if (rest.starts_with("<!--")) {
            // The search starts after the four opening characters, so the dashes of "<!-->" cannot
            // also serve as the closing ones.
            const auto end = rest.find("-->", 4);
            if (end == std::string_view::npos) return fail();
            pos_ += end + 3;
            continue;
        }
        if (rest.starts_with("<![CDATA[")) {
            const auto end = rest.find("]]>", 9);
            if (end == std::string_view::npos || open_.empty()) return fail();
            text_ = rest.substr(9, end - 9);
            pos_ += end + 3;
            cdata_ = true;
            return Event::text;
        }
        return fail();  // document type declarations are not accepted
        return read_tag();
    }
}

Event Scanner::read_tag() {
    std::size_t p = pos_ + 1;
    const bool closing = p < doc_.size() && doc_[p] == '/';
    if (closing) ++p;
    const std::size_t name_start = p;
    std::size_t local_start = 0;
    p = scan_name(doc_, p, local_start);
    const std::string_view qualified = doc_.substr(name_start, p - name_start);
    if (qualified.empty()) return fail();
    const std::string_view local_name = doc_.substr(local_start, p - local_start);

    if (closing) {
        while (p < doc_.size() && is_space(doc_[p])) ++p;
        // End tags are matched on the qualified name, so "</b:x>" does not close "<a:x>" although
        // both have the local name "x".
        if (p >= doc_.size() || doc_[p] != '>' || open_.empty() || open_.back() != qualified) return fail();
        pos_ = p + 1;
        open_.pop_back();
        name_ = local_name;
        return Event::end;
    }

    if (open_.empty() && root_seen_) return fail();  // a second root element
    if (open_.size() >= max_depth) return fail();
    // The list is cleared only by a start tag, so attributes stay readable through the text and
    // end events that follow.
    attributes_.clear();
    for (;;) {
        const std::size_t before = p;
        while (p < doc_.size() && is_space(doc_[p])) ++p;
        if (p >= doc_.size()) return fail();
        if (doc_[p] == '>') {
            ++p;
            break;
        }
        if (doc_[p] == '/') {
            if (p + 1 >= doc_.size() || doc_[p + 1] != '>') return fail();
            p += 2;
            pending_end_ = true;
            break;
        }
        // Nothing was skipped before this attribute, as in a="1"b="2". The checks for ">" and "/"
        // come first because those need no space before them.
        if (p == before) return fail();  // attributes are separated by white space
        if (attributes_.size() >= max_attributes) return fail();
        const std::size_t attr_start = p;
        std::size_t attr_local = 0;
        p = scan_name(doc_, p, attr_local);
        const std::string_view attr_name = doc_.substr(attr_start, p - attr_start);
        const std::string_view attr_local_name = doc_.substr(attr_local, p - attr_local);
        while (p < doc_.size() && is_space(doc_[p])) ++p;
        if (attr_name.empty() || p >= doc_.size() || doc_[p] != '=') return fail();
        ++p;
        while (p < doc_.size() && is_space(doc_[p])) ++p;
        if (p >= doc_.size() || (doc_[p] != '"' && doc_[p] != '\'')) return fail();
        // The closing quote must be of the same kind, so the other kind may appear inside the
        // value.
        const char quote = doc_[p++];
        const auto close = doc_.find(quote, p);
        if (close == std::string_view::npos) return fail();
        const std::string_view value = doc_.substr(p, close - p);
        if (value.find('<') != std::string_view::npos) return fail();
        attributes_.push_back({attr_local_name, value});
        p = close + 1;
    }
    pos_ = p;
    // Self-closing elements are pushed too; the pending end in next() pops them.
    open_.push_back(qualified);
    root_seen_ = true;
    name_ = local_name;
    return Event::start;
}

bool Scanner::skip_element() {
    // Must be called while the element's start is the latest event. With three elements open the
    // target is 2: a child's end returns the depth to 3 and is passed over, and the element's own
    // end is consumed.
    const std::size_t target = open_.size() - 1;
    for (;;) {
        const Event e = next();
        if (e == Event::error || e == Event::done) return false;
        if (e == Event::end && open_.size() == target) return true;
    }
}

bool append_unescaped(std::string& out, std::string_view raw) { return unescape(out, raw, append_literal_text); }

bool append_attribute(std::string& out, std::string_view raw) { return unescape(out, raw, append_literal_attribute); }

bool append_text(std::string& out, const Scanner& scanner) {
    // In CDATA an ampersand is plain text, so "&amp;" stays as those five characters and no
    // reference can fail.
    if (scanner.text_is_cdata()) {
        append_literal_text(out, scanner.raw_text());
        return true;
    }
    return append_unescaped(out, scanner.raw_text());
}

}  // namespace varduna::platform::xml
