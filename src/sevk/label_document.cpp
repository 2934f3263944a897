#include "sevk/label_document.hpp"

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

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    std::size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
}

}  // namespace

const std::string_view label_document_xml{document_text, sizeof document_text - 1};
const std::string_view test_mark_xml{test_mark_text, sizeof test_mark_text - 1};

std::string xml_escape_text(std::string_view text) {
    std::string out(text);
    replace_all(out, "&", "&amp;");
    replace_all(out, "<", "&lt;");
    replace_all(out, ">", "&gt;");
    replace_all(out, "\"", "&quot;");
    return out;
}

std::string fill_label_document(std::string_view ean, std::string_view pkg, std::string_view sn,
                                std::string_view code, std::string_view name, std::string_view stok,
                                bool test) {
    // Each step works on the result of the one before, so a value holding a later placeholder is
    // itself replaced by that later step.
    std::string document(label_document_xml);
    replace_all(document, "__EAN__", xml_escape_text(ean));
    replace_all(document, "__PKG__", xml_escape_text(pkg));
    replace_all(document, "__SN__", xml_escape_text(sn));
    replace_all(document, "__CODE__", xml_escape_text(code));
    replace_all(document, "__NAME__", xml_escape_text(name));
    replace_all(document, "__STOK__", xml_escape_text(stok));
    if (test) replace_all(document, "<w:txbxContent>", test_mark_xml);
    return document;
}

}  // namespace varduna::sevk
