// The main document of one barcode label: six centred lines in a floating text box, filled in from
// a row's values, with an optional red "TEST" mark.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varduna::sevk {

// The program's own main document with the placeholders __EAN__, __PKG__, __SN__, __CODE__,
// __NAME__ and __STOK__, each standing once in the drawing's text box and once in its VML fallback.
extern const std::string_view label_document_xml;

// Replaces the start tag "<w:txbxContent>" so a red "TEST" paragraph opens each text box.
extern const std::string_view test_mark_xml;

// "&", "<", ">" and '"' as entities, the ampersand first so nothing is escaped twice.
std::string xml_escape_text(std::string_view text);

// The main-document text of one label.
std::string fill_label_document(std::string_view ean, std::string_view pkg, std::string_view sn,
                                std::string_view code, std::string_view name, std::string_view stok,
                                bool test);

// The most bytes a label's main document may take once filled in, and at every step of filling it.
// Real values hold tens of characters, which fill the document to some 7 KB; only values made to
// multiply (a value holding later placeholders) or megabytes long come near it.
inline constexpr std::uint64_t max_label_document_bytes = std::uint64_t{4} << 20;

// The size of fill_label_document's text for these values, worked out without making it; none when
// that text, or the text after any of its replacement steps, would be more than `limit` bytes.
std::optional<std::uint64_t> filled_label_document_size(std::string_view ean, std::string_view pkg,
                                                        std::string_view sn, std::string_view code,
                                                        std::string_view name, std::string_view stok, bool test,
                                                        std::uint64_t limit = max_label_document_bytes);

}  // namespace varduna::sevk
