#include "sevk/label_document.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/text.hpp"

namespace varduna::sevk {

namespace {

// The six label lines, identical in the drawing and in the VML fallback.
#define VARDUNA_LABEL_PARAGRAPH                                                                   \
    "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr>"                                               \
    "<w:r><w:rPr><w:rFonts w:ascii=\"IDAHC39M Code 39 Barcode\" w:hAnsi=\"IDAHC39M Code 39 "     \
    "Barcode\"/><w:b/><w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/></w:rPr><w:t>__EAN__</w:t></w:r>" \
    "<w:r><w:br/></w:r>"                                                                          \
    "<w:r><w:rPr><w:b/><w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/></w:rPr>"                       \
    "<w:t xml:space=\"preserve\">__PKG__</w:t></w:r>"                                             \
    "<w:r><w:br/></w:r>"                                                                          \
    "<w:r><w:rPr><w:b/><w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/></w:rPr>"                       \
    "<w:t xml:space=\"preserve\">S\u0130PAR\u0130\u015e NO: __SN__</w:t></w:r>"                   \
    "<w:r><w:br/></w:r>"                                                                          \
    "<w:r><w:rPr><w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/></w:rPr>"                             \
    "<w:t xml:space=\"preserve\">__CODE__</w:t></w:r>"                                            \
    "<w:r><w:br/></w:r>"                                                                          \
    "<w:r><w:rPr><w:sz w:val=\"20\"/><w:szCs w:val=\"20\"/></w:rPr>"                             \
    "<w:t xml:space=\"preserve\">__NAME__</w:t></w:r>"                                            \
    "<w:r><w:br/></w:r>"                                                                          \
    "<w:r><w:rPr><w:b/><w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/></w:rPr>"                       \
    "<w:t xml:space=\"preserve\">__STOK__</w:t></w:r>"                                            \
    "</w:p>"

constexpr char document_text[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<w:document"
    " xmlns:wpc=\"http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas\""
    " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\""
    " xmlns:o=\"urn:schemas-microsoft-com:office:office\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\""
    " xmlns:v=\"urn:schemas-microsoft-com:vml\""
    " xmlns:wp14=\"http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing\""
    " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
    " xmlns:w10=\"urn:schemas-microsoft-com:office:word\""
    " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
    " xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\""
    " xmlns:wpg=\"http://schemas.microsoft.com/office/word/2010/wordprocessingGroup\""
    " xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\""
    " mc:Ignorable=\"w14 wp14\">"
    "<w:body><w:p><w:r><w:rPr><w:noProof/></w:rPr><mc:AlternateContent>"
    "<mc:Choice Requires=\"wps\"><w:drawing>"
    "<wp:anchor distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\" simplePos=\"0\""
    " relativeHeight=\"251659264\" behindDoc=\"0\" locked=\"0\" layoutInCell=\"1\" allowOverlap=\"1\">"
    "<wp:simplePos x=\"0\" y=\"0\"/>"
    "<wp:positionH relativeFrom=\"column\"><wp:posOffset>55500</wp:posOffset></wp:positionH>"
    "<wp:positionV relativeFrom=\"paragraph\"><wp:posOffset>83000</wp:posOffset></wp:positionV>"
    "<wp:extent cx=\"1080000\" cy=\"1800000\"/>"
    "<wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/>"
    "<wp:wrapNone/>"
    "<wp:docPr id=\"1\" name=\"Label\"/>"
    "<wp:cNvGraphicFramePr/>"
    "<a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
    "<a:graphicData uri=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\">"
    "<wps:wsp><wps:cNvSpPr txBox=\"1\"/>"
    "<wps:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"2004060\" cy=\"1318260\"/></a:xfrm>"
    "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>"
    "<a:solidFill><a:schemeClr val=\"lt1\"/></a:solidFill>"
    "<a:ln w=\"6350\"><a:solidFill><a:prstClr val=\"black\"/></a:solidFill></a:ln></wps:spPr>"
    "<wps:txbx><w:txbxContent>" VARDUNA_LABEL_PARAGRAPH "</w:txbxContent></wps:txbx>"
    "<wps:bodyPr rot=\"0\" vert=\"horz\" wrap=\"square\" lIns=\"91440\" tIns=\"45720\""
    " rIns=\"91440\" bIns=\"45720\" anchor=\"t\"/>"
    "</wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></mc:Choice>"
    "<mc:Fallback><w:pict>"
    "<v:shapetype id=\"_x0000_t202\" coordsize=\"21600,21600\" o:spt=\"202\""
    " path=\"m,l,21600r21600,l21600,xe\"><v:stroke joinstyle=\"miter\"/>"
    "<v:path gradientshapeok=\"t\" o:connecttype=\"rect\"/></v:shapetype>"
    "<v:shape id=\"Label\" type=\"#_x0000_t202\""
    " style=\"position:absolute;margin-left:.1pt;margin-top:.1pt;width:149.6pt;height:228.3pt;"
    "z-index:251659264\" fillcolor=\"white [3201]\" strokeweight=\".5pt\">"
    "<v:textbox><w:txbxContent>" VARDUNA_LABEL_PARAGRAPH "</w:txbxContent></v:textbox>"
    "</v:shape></w:pict></mc:Fallback></mc:AlternateContent></w:r></w:p>"
    "<w:sectPr><w:pgSz w:w=\"2075\" w:h=\"3158\"/>"
    "<w:pgMar w:top=\"170\" w:right=\"170\" w:bottom=\"170\" w:left=\"170\" w:header=\"0\""
    " w:footer=\"0\" w:gutter=\"0\"/></w:sectPr>"
    "</w:body></w:document>";

#undef VARDUNA_LABEL_PARAGRAPH

constexpr char test_mark_text[] =
    "<w:txbxContent><w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:rPr><w:b/>"
    "<w:color w:val=\"FF0000\"/><w:sz w:val=\"72\"/><w:szCs w:val=\"72\"/></w:rPr>"
    "<w:t>TEST</w:t></w:r></w:p>";

// One character of a text as the escaping takes it, at its first byte: its bytes, and what stands for
// it in an XML text node when that is not the character itself. A character XML cannot hold becomes a
// space, not nothing, so that what it kept apart stays apart on the label (a vertical tab is Word's
// line break, the field separators of GS1 codes are control characters) and no placeholder forms
// where it stood.
struct EscapedCharacter {
    std::size_t length;
    std::optional<std::string_view> written_as;
};

EscapedCharacter escaped_character(std::string_view text, std::size_t at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
        switch (byte) {
            case '&': return {1, "&amp;"};
            case '<': return {1, "&lt;"};
            case '>': return {1, "&gt;"};
            case '"': return {1, "&quot;"};
            case '\t':
            case '\n':
            case '\r': return {1, std::nullopt};
            default: return {1, byte < 0x20 ? std::optional<std::string_view>(" ") : std::nullopt};
        }
    }
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    const std::string_view character = text.substr(at, length);
    // A byte of no character is one on its own; the byte after it may start one.
    if (length == 1 || character.size() < length || !platform::is_valid_utf8(character)) return {1, " "};
    if (character == "\xEF\xBF\xBE" || character == "\xEF\xBF\xBF") return {length, " "};  // U+FFFE, U+FFFF
    return {length, std::nullopt};
}

// Passes `text`, made safe for an XML text node, to `piece` a piece at a time: the runs that stay as
// they are, and what stands for each character that does not.
template <class Piece>
void for_each_escaped_piece(std::string_view text, Piece&& piece) {
    std::size_t kept = 0;  // where the run not yet passed on starts
    for (std::size_t at = 0; at < text.size();) {
        const auto [length, written_as] = escaped_character(text, at);
        if (written_as) {
            if (at > kept) piece(text.substr(kept, at - kept));
            piece(*written_as);
            kept = at + length;
        }
        at += length;
    }
    if (kept < text.size()) piece(text.substr(kept));
}

// The size of xml_escape_text(text).
std::uint64_t escaped_size(std::string_view text) {
    std::uint64_t size = 0;
    for_each_escaped_piece(text, [&](std::string_view piece) { size += piece.size(); });
    return size;
}

// Every `from` in `text` by `to`, left to right, in one pass: what a replacement puts in is never
// searched again within the same step.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    std::size_t found = 0;
    for (std::size_t at = text.find(from); at != std::string_view::npos; at = text.find(from, at + from.size()))
        ++found;
    std::string out;
    out.reserve(text.size() - found * from.size() + found * to.size());
    std::size_t start = 0;
    for (std::size_t at = text.find(from); at != std::string_view::npos; at = text.find(from, start)) {
        out.append(text.substr(start, at - start)).append(to);
        start = at + from.size();
    }
    return out.append(text.substr(start));
}

constexpr std::string_view text_box_start = "<w:txbxContent>";
constexpr std::size_t steps = 6;
constexpr std::array<std::string_view, steps> placeholders = {"__EAN__",  "__PKG__",  "__SN__",
                                                              "__CODE__", "__NAME__", "__STOK__"};
constexpr std::size_t longest_placeholder = 8;

// Where the placeholders stand in the document: the text before each, and which one it is. The text
// around them ends and starts with characters no placeholder holds.
struct PlaceholderSite {
    std::size_t text_before;
    std::size_t step;
};

// The length of the longest proper prefix of placeholder[0, j) that is also its suffix, for each j.
using Borders = std::array<std::uint8_t, longest_placeholder + 1>;

constexpr Borders borders_of(std::string_view placeholder) {
    Borders borders{};
    for (std::size_t j = 2; j <= placeholder.size(); ++j) {
        std::size_t k = borders[j - 1];
        while (k > 0 && placeholder[k] != placeholder[j - 1]) k = borders[k];
        borders[j] = static_cast<std::uint8_t>(placeholder[k] == placeholder[j - 1] ? k + 1 : 0);
    }
    return borders;
}

// Counts the text of each step of fill_label_document without making it. Each step is a matcher
// fed one character at a time: it holds back what may still become its placeholder, passes on
// everything else, and passes on its (escaped) value for each placeholder it finds. So a value that
// holds later placeholders is counted as the steps after it replace them, exactly as the filling
// does. Feeding a value always goes the same way from the same states of the later steps, so that
// is worked out once and added up as often as it is fed; and counting stops as soon as the filled
// text passes the limit or a step's text twice the limit, which bounds its work.
class FilledSizeCounter {
public:
    FilledSizeCounter(const std::array<std::string_view, steps>& values, std::uint64_t limit)
        : values_(values),
          limit_(limit),
          filling_limit_(limit > std::numeric_limits<std::uint64_t>::max() / 2 ? std::numeric_limits<std::uint64_t>::max()
                                                                               : 2 * limit) {}

    // The length of the filled document, or the bound that it or the text of a step before passes.
    std::expected<std::uint64_t, LabelDocumentOverflow> count() {
        std::size_t at = 0;
        for (const auto [text_before, step] : placeholder_sites()) {
            add_from(0, text_before);
            for (std::size_t s = 0; s <= step; ++s) add(s, placeholders[step].size());  // until its step finds it
            feed_value(step);
            release_held(step + 1);  // what follows the placeholder holds none
            at += text_before + placeholders[step].size();
        }
        add_from(0, label_document_xml.size() - at);
        if (over_) return std::unexpected(*over_);
        return text_[steps];
    }

private:
    struct FedValue {
        std::array<std::uint64_t, steps + 1> added{};
        std::array<std::uint8_t, steps> matched{};
    };

    static const std::vector<PlaceholderSite>& placeholder_sites() {
        static const std::vector<PlaceholderSite> sites = [] {
            std::vector<PlaceholderSite> found;
            std::size_t end = 0;  // of the placeholder found last
            for (std::size_t at = 0; at < label_document_xml.size(); ++at)
                for (std::size_t step = 0; step < steps; ++step)
                    if (label_document_xml.substr(at).starts_with(placeholders[step])) {
                        found.push_back({at - end, step});
                        end = at + placeholders[step].size();
                        at = end - 1;
                        break;
                    }
            return found;
        }();
        return sites;
    }

    void add(std::size_t step, std::uint64_t bytes) {
        const std::uint64_t limit = step == steps ? limit_ : filling_limit_;
        if (bytes > limit - std::min(limit, text_[step]) && !over_)
            over_ = step == steps ? LabelDocumentOverflow::document : LabelDocumentOverflow::filling;
        text_[step] = over_ ? limit : text_[step] + bytes;
    }

    // Bytes into every step from `first` on. The filled text goes first, so that bytes taking it and a
    // step before it past their bounds are told as the document's: a step is then said to pass its
    // bound only while the document is within its own, by the placeholders of later values.
    void add_from(std::size_t first, std::uint64_t bytes) {
        for (std::size_t s = steps + 1; s-- > first;) add(s, bytes);
    }

    // One character into `step`, the text the step before made.
    void feed(std::size_t step, char c) {
        add(step, 1);
        if (step == steps || over_) return;
        const std::string_view placeholder = placeholders[step];
        std::uint8_t& matched = matched_[step];
        while (c != placeholder[matched]) {
            if (matched == 0) return feed(step + 1, c);
            // What is held back and can no longer start the placeholder goes on.
            const std::uint8_t kept = borders_[step][matched];
            for (std::size_t i = 0; i < std::size_t{matched} - kept; ++i) feed(step + 1, placeholder[i]);
            matched = kept;
        }
        if (++matched == placeholder.size()) {
            matched = 0;
            feed_value(step);
        }
    }

    // The value of `step`, escaped, into the step after it.
    void feed_value(std::size_t step) {
        std::uint32_t key = static_cast<std::uint32_t>(step);
        for (std::size_t s = step + 1; s < steps; ++s) key = key * (longest_placeholder + 1) + matched_[s];
        if (const auto known = fed_values_.find(key); known != fed_values_.end()) {
            for (std::size_t s = steps; s > step; --s) add(s, known->second.added[s]);  // as add_from
            std::copy(known->second.matched.begin() + step + 1, known->second.matched.end(), matched_.begin() + step + 1);
            return;
        }
        const auto before = text_;
        const std::string_view value = values_[step];
        for (std::size_t at = 0; at < value.size() && !over_;) {
            // Every placeholder starts with "_", which no escaping makes or takes away: while no later
            // step holds anything back, the text up to the next "_" goes through them all unchanged.
            if (value[at] != '_' && std::all_of(matched_.begin() + step + 1, matched_.end(), [](auto m) { return m == 0; })) {
                const std::size_t end = std::min(value.find('_', at), value.size());
                const std::uint64_t bytes = escaped_size(value.substr(at, end - at));
                add_from(step + 1, bytes);
                at = end;
                continue;
            }
            const auto [length, written_as] = escaped_character(value, at);
            feed_text(step + 1, written_as.value_or(value.substr(at, length)));
            at += length;
        }
        if (over_) return;
        FedValue fed;
        for (std::size_t s = step + 1; s <= steps; ++s) fed.added[s] = text_[s] - before[s];
        fed.matched = matched_;
        fed_values_.emplace(key, fed);
    }

    void feed_text(std::size_t step, std::string_view text) {
        for (const char c : text) feed(step, c);
    }

    // The end of a value in the document: every step from `step` on passes on what it holds back.
    void release_held(std::size_t step) {
        for (std::size_t s = step; s < steps && !over_; ++s) {
            const std::uint8_t held = std::exchange(matched_[s], 0);
            for (std::size_t i = 0; i < held; ++i) feed(s + 1, placeholders[s][i]);
        }
    }

    static constexpr std::array<Borders, steps> borders_ = {
        borders_of(placeholders[0]), borders_of(placeholders[1]), borders_of(placeholders[2]),
        borders_of(placeholders[3]), borders_of(placeholders[4]), borders_of(placeholders[5])};

    const std::array<std::string_view, steps>& values_;
    const std::uint64_t limit_;          // of the filled text
    const std::uint64_t filling_limit_;  // of the text of each step before it
    std::array<std::uint64_t, steps + 1> text_{};  // bytes of the text each step is fed; the last: the result
    std::array<std::uint8_t, steps> matched_{};    // characters of its placeholder each step holds back
    std::unordered_map<std::uint32_t, FedValue> fed_values_;
    std::optional<LabelDocumentOverflow> over_;
};

}  // namespace

const std::string_view label_document_xml{document_text, sizeof document_text - 1};
const std::string_view test_mark_xml{test_mark_text, sizeof test_mark_text - 1};

std::string xml_escape_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for_each_escaped_piece(text, [&](std::string_view piece) { out += piece; });
    return out;
}

std::string fill_label_document(std::string_view ean, std::string_view pkg, std::string_view sn,
                                std::string_view code, std::string_view name, std::string_view stok,
                                bool test) {
    // Each step works on the result of the one before, so a value holding a later placeholder is
    // itself replaced by that later step.
    std::string document = replace_all(label_document_xml, placeholders[0], xml_escape_text(ean));
    document = replace_all(document, placeholders[1], xml_escape_text(pkg));
    document = replace_all(document, placeholders[2], xml_escape_text(sn));
    document = replace_all(document, placeholders[3], xml_escape_text(code));
    document = replace_all(document, placeholders[4], xml_escape_text(name));
    document = replace_all(document, placeholders[5], xml_escape_text(stok));
    if (test) document = replace_all(document, text_box_start, test_mark_xml);
    return document;
}

std::expected<std::uint64_t, LabelDocumentOverflow> filled_label_document_size(
    std::string_view ean, std::string_view pkg, std::string_view sn, std::string_view code, std::string_view name,
    std::string_view stok, bool test, std::uint64_t limit) {
    const std::array<std::string_view, steps> values = {ean, pkg, sn, code, name, stok};
    auto size = FilledSizeCounter(values, limit).count();
    // Escaped values hold no "<", so the mark goes only where the document itself opens a text box.
    static const std::uint64_t text_boxes = [] {
        std::uint64_t found = 0;
        for (std::size_t at = label_document_xml.find(text_box_start); at != std::string_view::npos;
             at = label_document_xml.find(text_box_start, at + text_box_start.size()))
            ++found;
        return found;
    }();
    if (size && test) *size += text_boxes * (test_mark_xml.size() - text_box_start.size());
    if (size && *size > limit) return std::unexpected(LabelDocumentOverflow::document);
    return size;
}

}  // namespace varduna::sevk
