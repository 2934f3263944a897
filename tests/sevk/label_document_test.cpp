#include "sevk/label_document.hpp"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <string>
#include <vector>

namespace varduna::sevk {
namespace {

std::size_t count_of(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// The six lines of each text box, in document order (both boxes: twelve lines).
std::vector<std::string> label_lines(const std::string& document) {
    pugi::xml_document xml;
    EXPECT_TRUE(xml.load_string(document.c_str())) << "the document is not well-formed XML";
    std::vector<std::string> lines;
    for (const auto& node : xml.select_nodes("//w:txbxContent/w:p[last()]")) {
        std::string line;
        for (const auto& run : node.node().children("w:r")) {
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

TEST(FillLabelDocument, PutsTheSixValuesInBothTextBoxes) {
    const auto document = fill_label_document("8690000000017", "1 / 2", "123", "TSA01", "Sehpa", "TSA01ATG", false);
    const std::vector<std::string> one = {"8690000000017", "1 / 2", "SİPARİŞ NO: 123", "TSA01", "Sehpa", "TSA01ATG"};
    std::vector<std::string> both = one;
    both.insert(both.end(), one.begin(), one.end());
    EXPECT_EQ(label_lines(document), both);
    EXPECT_EQ(document.find("__"), std::string::npos);
    EXPECT_EQ(count_of(document, "TEST"), 0u);
}

TEST(FillLabelDocument, EscapesValuesAndStaysWellFormed) {
    const auto document = fill_label_document("1&2", "<p>", "\"q\"", "it's", "A &amp; B", "S>", false);
    EXPECT_NE(document.find(">1&amp;2<"), std::string::npos);
    EXPECT_NE(document.find(">&lt;p&gt;<"), std::string::npos);
    EXPECT_NE(document.find("SİPARİŞ NO: &quot;q&quot;<"), std::string::npos);
    EXPECT_NE(document.find(">it's<"), std::string::npos);
    EXPECT_NE(document.find(">A &amp;amp; B<"), std::string::npos);
    const auto lines = label_lines(document);
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[4], "A &amp; B");
}

TEST(FillLabelDocument, ValueHoldingALaterPlaceholderIsReplacedByThatStep) {
    const auto document = fill_label_document("__STOK__", "__NAME__", "", "", "N", "STK", false);
    const auto lines = label_lines(document);
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], "STK");
    EXPECT_EQ(lines[1], "N");
}

TEST(FillLabelDocument, EmptyValuesKeepTheLineBreaksAndTheOrderLabel) {
    const auto document = fill_label_document("", "", "", "", "", "", false);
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
        const auto first = box.node().first_child();
        EXPECT_STREQ(first.select_node(".//w:t").node().text().get(), "TEST");
        EXPECT_STREQ(first.select_node(".//w:color").node().attribute("w:val").value(), "FF0000");
        EXPECT_STREQ(first.select_node(".//w:sz").node().attribute("w:val").value(), "72");
    }
    EXPECT_EQ(label_lines(document).size(), 12u);
    EXPECT_TRUE(test_mark_xml.starts_with("<w:txbxContent>"));
}

TEST(LabelDocumentXml, HasThePageTheAnchorAndThePlaceholdersTwice) {
    pugi::xml_document xml;
    ASSERT_TRUE(xml.load_buffer(label_document_xml.data(), label_document_xml.size()));
    const auto page = xml.select_node("//w:sectPr/w:pgSz").node();
    EXPECT_STREQ(page.attribute("w:w").value(), "2075");
    EXPECT_STREQ(page.attribute("w:h").value(), "3158");
    const auto anchor = xml.select_node("//wp:anchor/wp:extent").node();
    EXPECT_STREQ(anchor.attribute("cx").value(), "1080000");
    EXPECT_STREQ(anchor.attribute("cy").value(), "1800000");
    for (std::string_view placeholder : {"__EAN__", "__PKG__", "__SN__", "__CODE__", "__NAME__", "__STOK__"})
        EXPECT_EQ(count_of(label_document_xml, placeholder), 2u) << placeholder;
    EXPECT_EQ(count_of(label_document_xml, "IDAHC39M Code 39 Barcode"), 4u);  // ascii and hAnsi, twice
}

}  // namespace
}  // namespace varduna::sevk
