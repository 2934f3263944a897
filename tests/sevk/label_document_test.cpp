/*
 * Tests the XML escaping of label texts, the filling of six values into the Word label document,
 * and the counting of the filled size without building it. Results are read back in two ways: as
 * an XML tree through label_lines, and as plain text through count_of and find. The size tests
 * take the length of a really filled document, from built_size, as the right answer for
 * counted_size. The order of replacement matters throughout: a value can carry a placeholder that
 * a later step fills, so a small input can grow or shrink between steps.
 */
#include "sevk/label_document.hpp"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace varduna::sevk {
namespace {

// Counts without overlap, since the search goes on behind each match: "____" holds "__" twice, not
// three times. The part must not be empty, or the position would stop moving.
std::size_t count_of(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// The six lines of each text box, in document order (both boxes: twelve lines).
std::vector<std::string> label_lines(const std::string& document) {
    pugi::xml_document xml;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot stand in a
    // function that has a result.
    EXPECT_TRUE(xml.load_string(document.c_str())) << "the document is not well-formed XML";
    std::vector<std::string> lines;
    // The last paragraph of a box holds the values. A test mark adds a paragraph before it, which
    // this path leaves out, so marked and plain documents give the same lines.
    for (const auto& node : xml.select_nodes("//w:txbxContent/w:p[last()]")) {
        std::string line;
        for (const auto& run : node.node().children("w:r")) {
            // A break closes the line gathered so far before the run's own text is added. Five
            // breaks in a paragraph therefore give six lines, the sixth pushed after the loop, and
            // empty lines keep their place.
            if (run.child("w:br")) {
                lines.push_back(line);
                line.clear();
            }
            line += run.child("w:t").text().get();
        }
        lines.push_back(line);
    }
    return lines;
}

// Were the ampersand replaced later, "<" would first become "&lt;" and then "&amp;lt;". Text that
// already looks escaped gets no special treatment: "&amp;" must come out as "&amp;amp;".
TEST(XmlEscapeText, EscapesFourCharactersAmpersandFirst) {
    const struct {
        std::string_view in, out;
    } cases[] = {
        {"plain", "plain"},
        {"A&B", "A&amp;B"},
        {"<tag>", "&lt;tag&gt;"},
        {"say \"hi\"", "say &quot;hi&quot;"},
        {"it's", "it's"},
        {"&amp;", "&amp;amp;"},
        {"ÜRETİCİ", "ÜRETİCİ"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(xml_escape_text(c.in), c.out) << c.in;
}

TEST(XmlEscapeText, CharactersXmlCannotHoldBecomeSpaces) {
    using namespace std::string_view_literals;
    const struct {
        // Two literals side by side, as in "A\x01" "B", keep the B out of the hex escape, and the
        // sv suffix keeps the text behind a NUL byte.
        std::string_view in, out;
    } cases[] = {
        {"A\x01" "B", "A B"},
        {"\x08\x0B\x0C\x0E\x1F", "     "},
        {"a\0b"sv, "a b"},
        {"tab\tLF\nCR\r", "tab\tLF\nCR\r"},                  // XML holds these three
        {"\x7F \xC2\x85", "\x7F \xC2\x85"},                    // so DEL and the C1 controls
        {"\xEF\xBF\xBEZ\xEF\xBF\xBF", " Z "},                   // U+FFFE, U+FFFF
        {"\xEF\xBF\xBD\xEF\xBF\xBC", "\xEF\xBF\xBD\xEF\xBF\xBC"},  // U+FFFD, U+FFFC
        {"\xF0\x9D\x92\x9C \xF4\x8F\xBF\xBF", "\xF0\x9D\x92\x9C \xF4\x8F\xBF\xBF"},  // U+1D49C, U+10FFFF
        // Bytes of no character: a space each, and what follows them is read again.
        {"\xED\xA0\x80", "   "},                                 // a lone surrogate
        {"\xF4\x90\x80\x80", "    "},                             // past U+10FFFF
        {"\xC0\xAF", "  "},                                       // an overlong "/"
        {"\xE2\x82" "A&", "  A&amp;"},                             // cut short
        {"\xFF\x80<", "  &lt;"},
        {"\xE2\x82", "  "},
    };
    // PrintToString shows control bytes as escapes, so a failing case can be recognised in the
    // output.
    for (const auto& c : cases) EXPECT_EQ(xml_escape_text(c.in), c.out) << testing::PrintToString(std::string(c.in));
}

TEST(FillLabelDocument, PutsTheSixValuesInBothTextBoxes) {
    const auto document = fill_label_document("8690000000017", "1 / 2", "123", "TSA01", "Sehpa", "TSA01ATG", false);
    // The order label in front of the serial belongs to the document, not to the value passed in.
    const std::vector<std::string> one = {"8690000000017", "1 / 2", "SİPARİŞ NO: 123", "TSA01", "Sehpa", "TSA01ATG"};
    std::vector<std::string> both = one;
    both.insert(both.end(), one.begin(), one.end());
    EXPECT_EQ(label_lines(document), both);
    // None of these values holds a double underscore, so a match could only be a placeholder left
    // unfilled.
    EXPECT_EQ(document.find("__"), std::string::npos);
    EXPECT_EQ(count_of(document, "TEST"), 0u);
}

TEST(FillLabelDocument, EscapesValuesAndStaysWellFormed) {
    const auto document = fill_label_document("1&2", "<p>", "\"q\"", "it's", "A &amp; B", "S>", false);
    // The ">" and "<" tie the match to a whole text element. The serial has the order label before
    // it, so its pattern is closed on the right side only.
    EXPECT_NE(document.find(">1&amp;2<"), std::string::npos);
    EXPECT_NE(document.find(">&lt;p&gt;<"), std::string::npos);
    EXPECT_NE(document.find("SİPARİŞ NO: &quot;q&quot;<"), std::string::npos);
    EXPECT_NE(document.find(">it's<"), std::string::npos);
    EXPECT_NE(document.find(">A &amp;amp; B<"), std::string::npos);
    const auto lines = label_lines(document);
    ASSERT_EQ(lines.size(), 12u);
    // The parser undoes one level of escaping, so a reader of the document sees the value as it
    // was passed.
    EXPECT_EQ(lines[4], "A &amp; B");
}

TEST(FillLabelDocument, ValueHoldingALaterPlaceholderIsReplacedByThatStep) {
    // The EAN step puts __STOK__ into the document and the later stock step turns it into STK; the
    // package text goes the same way through the name step to N.
    const auto document = fill_label_document("__STOK__", "__NAME__", "", "", "N", "STK", false);
    const auto lines = label_lines(document);
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], "STK");
    EXPECT_EQ(lines[1], "N");
}

TEST(FillLabelDocument, EmptyValuesKeepTheLineBreaksAndTheOrderLabel) {
    const auto document = fill_label_document("", "", "", "", "", "", false);
    // Five breaks in each of the two boxes.
    EXPECT_EQ(count_of(document, "<w:br/>"), 10u);
    const auto lines = label_lines(document);
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[2], "SİPARİŞ NO: ");
    EXPECT_EQ(lines[0], "");
}

TEST(FillLabelDocument, TestMarkOpensBothTextBoxesInRed) {
    const auto document = fill_label_document("E", "1 / 1", "S", "C", "N", "K", true);
    pugi::xml_document xml;
    ASSERT_TRUE(xml.load_string(document.c_str()));
    const auto boxes = xml.select_nodes("//w:txbxContent");
    ASSERT_EQ(boxes.size(), 2u);
    for (const auto& box : boxes) {
        // The mark must be the first child of the box, ahead of the paragraph with the values.
        const auto first = box.node().first_child();
        EXPECT_STREQ(first.select_node(".//w:t").node().text().get(), "TEST");
        EXPECT_STREQ(first.select_node(".//w:color").node().attribute("w:val").value(), "FF0000");
        // Word counts w:sz in half points, so 72 is a 36 point font.
        EXPECT_STREQ(first.select_node(".//w:sz").node().attribute("w:val").value(), "72");
    }
    EXPECT_EQ(label_lines(document).size(), 12u);
    // The mark begins with the box's opening tag because it takes the place of that tag; the size
    // test below subtracts those 15 bytes for each box.
    EXPECT_TRUE(test_mark_xml.starts_with("<w:txbxContent>"));
}

std::string repeated(std::string_view text, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += text;
    return out;
}

// The fields stand in the parameter order of fill_label_document, so the braces in the case tables
// read like its calls.
struct LabelValues {
    std::string ean, pkg, sn, code, name, stok;
};

std::expected<std::uint64_t, LabelDocumentOverflow> counted_size(const LabelValues& v, bool test, std::uint64_t limit) {
    return filled_label_document_size(v.ean, v.pkg, v.sn, v.code, v.name, v.stok, test, limit);
}

// Builds the whole document, so it suits only values whose filled text fits in memory. The
// gigabyte cases below are counted and not built.
std::size_t built_size(const LabelValues& v, bool test) {
    return fill_label_document(v.ean, v.pkg, v.sn, v.code, v.name, v.stok, test).size();
}

TEST(FilledLabelDocumentSize, CountsWhatTheFillingMakes) {
    const LabelValues cases[] = {
        {"8690000000017", "1 / 2", "123", "TSA01", "Sehpa", "TSA01ATG"},
        {"", "", "", "", "", ""},
        {"1&2", "<p>", "\"q\"", "it's", "A &amp; B", "S>"},
        {"__STOK__", "__NAME__", "", "", "N", "STK"},
        {"__SN____SN__", "1 / 1", "__CODE__x__CODE__", "__NAME__&__NAME__", "__STOK__", "K"},
        // A later placeholder that only forms where a value meets the text around its placeholder.
        {"__PKG__N__", "__S", "serial", "", "", "K"},
        {"__S__PKG__", "N__", "serial", "", "", "K"},
        {"___SN___", "", "_", "", "", ""},
        {"__SN__SN__SN__", "", "__", "", "", ""},
        {"__SN__", "", "__SN__", "", "", ""},            // a placeholder's own value is not searched again
        {"__EAN__ __PKG__", "__EAN__", "", "", "", ""},   // nor an earlier step's
        {"__C__SN__", "", "ODE__", "__NAME__", "nm", ""},
        {"<w:txbxContent>", "", "", "", "", ""},
        // Characters XML cannot hold, each a space; bytes of no character, one each.
        {"869\x0B" "0001", "1 / 1", "\x01\x1F", "C\xEF\xBF\xBE", "N\xED\xA0\x80", "K\xE2\x82"},
        {"__S\x0BN__", "__SN__", "\x0C__STOK__", "", "", "K"},
    };
    for (const auto& v : cases)
        for (const bool test : {false, true}) {
            const auto counted = counted_size(v, test, max_label_document_bytes);
            ASSERT_TRUE(counted.has_value()) << v.ean;
            EXPECT_EQ(*counted, built_size(v, test)) << v.ean << " / " << v.pkg << " / " << v.sn << " test " << test;
        }

    // Values drawn at random from the pieces placeholders are made of.
    const std::string_view pieces[] = {"_", "__", "S", "N", "E", "A", "K", "C", "O", "D", "M", "T", "P", "G", "x", "&",
                                       "<", "\"", "__EAN__", "__PKG__", "__SN__", "__CODE__", "__NAME__", "__STOK__",
                                       "__S", "N__", "__C", "ODE__", "__NA", "ME__", "__ST", "OK__", " ", "İ",
                                       "\x01", "\x0B", "\x1F", "\t", "\r", "\xEF\xBF\xBE", "\xEF\xBF\xBF", "\xFF",
                                       "\xED\xA0\x80", "\xE2\x82", "\xAC"};
    // A fixed start value draws the same cases on each run, so a failure can be repeated.
    std::uint64_t seed = 20261218;
    const auto next = [&](std::size_t bound) {
        // Unsigned arithmetic wraps modulo 2^64, which this generator relies on. The shift in the
        // next step drops the low 33 bits, because the low bits repeat in short cycles.
        seed = seed * 6364136223846793005u + 1442695040888963407u;
        return static_cast<std::size_t>((seed >> 33) % bound);
    };
    for (int round = 0; round < 10'000; ++round) {
        LabelValues v;
        // Zero to six pieces for each value. Pieces such as "__S" and "N__" can meet and form a
        // placeholder that neither piece holds.
        for (std::string* value : {&v.ean, &v.pkg, &v.sn, &v.code, &v.name, &v.stok})
            for (std::size_t n = next(7); n > 0; --n) *value += pieces[next(std::size(pieces))];
        const bool test = next(2) == 1;
        // 2^40 is far beyond what these short values can fill, so the bound stays out of this
        // comparison.
        const auto counted = counted_size(v, test, std::uint64_t{1} << 40);
        ASSERT_TRUE(counted.has_value());
        ASSERT_EQ(*counted, built_size(v, test))
            << "[" << v.ean << "] [" << v.pkg << "] [" << v.sn << "] [" << v.code << "] [" << v.name << "] [" << v.stok
            << "] test " << test;
    }
}

TEST(FilledLabelDocumentSize, TellsTheBoundTheTextPasses) {
    constexpr auto document = LabelDocumentOverflow::document;
    constexpr auto filling = LabelDocumentOverflow::filling;
    // Values no shorter than their placeholders: no step's text is longer than the filled document.
    const LabelValues plain{"8690000000017", "10 / 10", "123456", "TSA01-XY", "Sehpa 60", "TSA01ATG"};
    const std::uint64_t size = built_size(plain, false);
    // Values shorter than their placeholders: the steps before the last are longer than the document.
    const LabelValues short_values{"E", "1 / 1", "", "C", std::string(1000, 'N'), "K"};
    const std::uint64_t short_size = built_size(short_values, false);
    // Five thousand serial placeholders in an EAN that stands in two boxes make 10,000, and the
    // serial's own two places make 10,002. At 1 MiB each that is close to 10 GiB.
    const LabelValues serial_times_ean{repeated("__SN__", 5000), plain.pkg, std::string(1 << 20, '7'), plain.code,
                                       plain.name, plain.stok};
    // Each cell multiplies the next: 64 serials of 64 codes of 64 names of 64 letters are 64^4, or
    // 16,777,216 bytes, for the EAN of one box.
    const LabelValues chained{repeated("__SN__", 64), "", repeated("__CODE__", 64), repeated("__NAME__", 64),
                              std::string(64, 'N'), "K"};
    // Steps whose text passes the limit before a later step takes most of it away again.
    const LabelValues shrinking{repeated("__STOK__", 1000), "", "", "", "", ""};
    const struct {
        std::string label;
        LabelValues values;
        bool test;
        std::uint64_t limit;
        // The exact count when the limit holds, otherwise whether the finished document or a step
        // on the way passed its bound. In the mark case each box swaps a 15-byte tag for the mark,
        // and the limit is one byte below the result. A mebibyte of ampersands in two boxes is 10
        // MiB once escaped, so the rest of the document takes it past a limit of exactly 10 MiB.
        std::expected<std::uint64_t, LabelDocumentOverflow> size;
    } cases[] = {
        {"at the limit", plain, false, size, size},
        {"one byte over", plain, false, size - 1, std::unexpected(document)},
        {"short values at the limit", short_values, false, short_size, short_size},
        {"short values one byte over", short_values, false, short_size - 1, std::unexpected(document)},
        {"the test mark takes it over", plain, true, size + 2 * (test_mark_xml.size() - 15) - 1,
         std::unexpected(document)},
        {"an ampersand is five bytes", {"E", "1 / 1", "S", "C", std::string(1 << 20, '&'), "K"}, false, 10 << 20,
         std::unexpected(document)},
        // A value without placeholders that takes a step past twice the limit takes the document past it.
        {"a long value passes both bounds at once", {"E", "1 / 1", "S", "C", std::string(1 << 20, '&'), "K"}, false,
         1 << 20, std::unexpected(document)},
        {"a serial in each of 10,000 placeholders", serial_times_ean, false, std::uint64_t{1} << 62,
         size - 2 * (13 + 6) + 10'002 * (std::uint64_t{1} << 20)},  // EAN and serial go, the serial comes 10,002 times
        {"a serial in each of 10,000 placeholders", serial_times_ean, false, max_label_document_bytes,
         std::unexpected(document)},
        {"four chained cells", chained, true, max_label_document_bytes, std::unexpected(document)},
        // 2,000 stock code placeholders before the stock code step: 16,000 bytes more than the document.
        {"shrinking steps", shrinking, false, size + 4000, std::unexpected(filling)},
        {"shrinking steps within twice the limit", shrinking, false, 12'000, built_size(shrinking, false)},
    };
    // Comparing two expected objects checks the reason of a refusal as well as the number of a
    // success.
    for (const auto& c : cases) EXPECT_EQ(counted_size(c.values, c.test, c.limit), c.size) << c.label;
}

TEST(LabelDocumentXml, HasThePageTheAnchorAndThePlaceholdersTwice) {
    pugi::xml_document xml;
    // The length is passed along, so the text needs no closing NUL.
    ASSERT_TRUE(xml.load_buffer(label_document_xml.data(), label_document_xml.size()));
    const auto page = xml.select_node("//w:sectPr/w:pgSz").node();
    // Page sizes are in twentieths of a point: 2075 by 3158 is about 36.6 by 55.7 mm.
    EXPECT_STREQ(page.attribute("w:w").value(), "2075");
    EXPECT_STREQ(page.attribute("w:h").value(), "3158");
    const auto anchor = xml.select_node("//wp:anchor/wp:extent").node();
    // Drawing sizes are in EMU, 360,000 to the centimetre, so the box is 3 by 5 cm.
    EXPECT_STREQ(anchor.attribute("cx").value(), "1080000");
    EXPECT_STREQ(anchor.attribute("cy").value(), "1800000");
    // One placeholder for each text box; with one missing, that box would lack the value while the
    // other still showed it.
    for (std::string_view placeholder : {"__EAN__", "__PKG__", "__SN__", "__CODE__", "__NAME__", "__STOK__"})
        EXPECT_EQ(count_of(label_document_xml, placeholder), 2u) << placeholder;
    EXPECT_EQ(count_of(label_document_xml, "IDAHC39M Code 39 Barcode"), 4u);  // ascii and hAnsi, twice
}

}  // namespace
}  // namespace varduna::sevk
