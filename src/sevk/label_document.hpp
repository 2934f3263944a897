// The main document of one barcode label: six centred lines in a floating text box, filled in from
// a row's values, with an optional red "TEST" mark.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace varduna::sevk {

// The program's own main document with the placeholders __EAN__, __PKG__, __SN__, __CODE__,
// __NAME__ and __STOK__, each standing once in the drawing's text box and once in its VML fallback.
extern const std::string_view label_document_xml;

// Replaces the start tag "<w:txbxContent>" so a red "TEST" paragraph opens each text box.
extern const std::string_view test_mark_xml;

// The text made safe for an XML text node: "&", "<", ">" and '"' as entities, so nothing is escaped
// twice; and a space for each character XML cannot hold (the control characters other than tab, line
// feed and carriage return, U+FFFE, U+FFFF, and each byte that is not part of well-formed UTF-8).
std::string xml_escape_text(std::string_view text);

// The main-document text of one label.
std::string fill_label_document(std::string_view ean, std::string_view pkg, std::string_view sn,
                                std::string_view code, std::string_view name, std::string_view stok,
                                bool test);

// The most bytes a label's main document may take once filled in: 4 MiB. Real values hold tens of
// characters, which fill the document to some 7 KB; only values made to multiply (a value holding
// later placeholders) or megabytes long come near it.
inline constexpr std::uint64_t max_label_document_bytes = std::uint64_t{4} << 20;

// Which bound a label document passes: the filled document its limit, or a step of filling it twice
// that limit. A step's text is longer than the document only by the placeholders of later values that
// are longer than these values, so only values holding such placeholders take it past twice the limit.
enum class LabelDocumentOverflow { document, filling };

// The size of fill_label_document's text for these values, worked out without making it; or the
// bound that text, or the text after one of its replacement steps, would pass.
std::expected<std::uint64_t, LabelDocumentOverflow> filled_label_document_size(
    std::string_view ean, std::string_view pkg, std::string_view sn, std::string_view code, std::string_view name,
    std::string_view stok, bool test, std::uint64_t limit = max_label_document_bytes);

}  // namespace varduna::sevk
