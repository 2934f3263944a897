// A forward-only XML scanner for the parts of a workbook package.
//
// Workbook parts are read once, front to back, and only a handful of elements matter, so a pull
// scanner over the raw text beats building a tree: no per-node memory (a hostile 256 MiB part
// costs nothing beyond its own bytes) and no copies of names or values. It checks what is needed
// to refuse broken input: tags balance, names match, attributes are quoted, entities are known,
// nesting stays below a fixed depth, no NUL byte stands anywhere. Document type declarations are
// refused.
//
// Texts come out as an XML processor gives them: line ends in the document (CR LF, or a CR alone)
// read as LF, while a "&#13;" reference stays a CR; in attribute values every literal white space
// character reads as a space.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace varduna::platform::xml {

inline constexpr std::size_t max_depth = 256;
// Far more than any workbook element carries; bounds the attribute list of one tag.
inline constexpr std::size_t max_attributes = 1024;

enum class Event { start, end, text, done, error };

struct Attribute {
    std::string_view name;   // local name, prefix dropped
    std::string_view value;  // raw, still escaped
};

class Scanner {
public:
    explicit Scanner(std::string_view document);

    // Moves to the next start tag, end tag or run of character data. A self-closing tag gives a
    // start and then an end. Comments and processing instructions are skipped.
    Event next();

    // Local name (prefix dropped) of the current start or end tag.
    std::string_view name() const { return name_; }
    // Raw (still escaped) value of the current start tag's attribute with this local name.
    std::string_view attribute(std::string_view local_name) const;
    bool has_attribute(std::string_view local_name) const;
    const std::vector<Attribute>& attributes() const { return attributes_; }
    // Raw character data of the current text event; CDATA sections come as text that needs no
    // unescaping.
    std::string_view raw_text() const { return text_; }
    bool text_is_cdata() const { return cdata_; }
    // Elements open around the current position (the current start tag included).
    std::size_t depth() const { return open_.size(); }

    // Skips the rest of the element whose start tag was just read.
    bool skip_element();

private:
    Event fail() { failed_ = true; return Event::error; }
    Event read_tag();

    std::string_view doc_;
    std::size_t pos_ = 0;
    std::vector<std::string_view> open_;  // qualified names of open elements
    std::vector<Attribute> attributes_;
    std::string_view name_;
    std::string_view text_;
    bool cdata_ = false;
    bool pending_end_ = false;
    bool root_seen_ = false;
    bool failed_ = false;
};

// Appends character data `raw` with its line ends normalised and its entity and character
// references replaced; false on a bad reference.
bool append_unescaped(std::string& out, std::string_view raw);

// The same for a raw attribute value, whose literal white space reads as spaces.
bool append_attribute(std::string& out, std::string_view raw);

// Text of an event: CDATA with its line ends normalised, character data unescaped. False on a bad
// reference.
bool append_text(std::string& out, const Scanner& scanner);

}  // namespace varduna::platform::xml
