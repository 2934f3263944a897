// Label documents opened by a word processor nobody here wrote: LibreOffice converts an ordinary and
// a test label to PDF in one run, and the PDFs' text must hold the six label lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "sevk/label_document_generator.hpp"
#include "shipment_test_support.hpp"

namespace varduna::sevk {
namespace {

// The PDF's text without white space: the renderer may wrap a long line or drop the spaces of
// "2 / 2", but the characters of every line must stand there in order.
std::string pdf_text(const std::filesystem::path& pdf) {
    const auto text_path = pdf.string() + ".txt";
    const std::string command = "pdftotext '" + pdf.string() + "' '" + text_path + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::string text;
    for (char c : test::read_text(text_path))
        if (c != ' ' && c != '\n' && c != '\f' && c != '\r') text += c;
    return text;
}

// Each line, spaces taken out, found after the one before it.
void expect_lines_in_order(const std::string& text, const std::vector<std::string>& lines) {
    std::size_t at = 0;
    for (std::string line : lines) {
        std::erase(line, ' ');
        const auto found = text.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << " missing after position " << at << " in: " << text;
        if (found != std::string::npos) at = found + line.size();
    }
}

TEST(LabelRender, LibreOfficeOpensTheLabelsAndShowsTheSixLines) {
    test::TempFolder temp;
    const test::FixtureRow headings = {std::string("SN"), std::string("EAN CODE"), std::string("CODE"),
                                       std::string("NAME"), std::string("ÜRETİCİ STOK KODU"), std::string("PAKET SAYISI")};
    const test::FixtureRow row = {std::string("482913"), std::string("8690000000017"), std::string("KD-120"),
                                  std::string("Sehpa & Puf"), std::string("TSA01ATG"), 2.0};
    test::write_fixture_workbook(temp / "tevo.xlsx", {{"Sheet1", {headings, row}, 0}});
    for (const bool test_mode : {false, true}) {
        const std::string folder = temp / (test_mode ? "test" : "normal");
        const auto summary = write_barcode_labels(temp / "tevo.xlsx", folder, test_mode);
        ASSERT_TRUE(summary.has_value()) << summary.error();
    }
    std::filesystem::create_directories(temp.path() / "docs");
    std::filesystem::copy_file(temp.path() / "normal" / "TSA01ATG_2_2.docx", temp.path() / "docs" / "label.docx");
    std::filesystem::copy_file(temp.path() / "test" / "TSA01ATG_1_1.docx", temp.path() / "docs" / "test_label.docx");

    const std::string command = "cd '" + temp.path().string() + "' && soffice -env:UserInstallation=file://" +
                                temp.path().string() + "/profile --headless --norestore --convert-to pdf --outdir pdf "
                                "docs/label.docx docs/test_label.docx > soffice.log 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << test::read_text(temp.path() / "soffice.log");
    ASSERT_TRUE(std::filesystem::exists(temp.path() / "pdf" / "label.pdf")) << test::read_text(temp.path() / "soffice.log");

    const std::string ordinary = pdf_text(temp.path() / "pdf" / "label.pdf");
    expect_lines_in_order(ordinary, {"8690000000017", "2 / 2", "SİPARİŞ NO: 482913", "KD-120", "Sehpa & Puf", "TSA01ATG"});
    EXPECT_EQ(ordinary.find("TEST"), std::string::npos);

    // The big red mark fills the test label's box; the first line follows it.
    const std::string marked = pdf_text(temp.path() / "pdf" / "test_label.pdf");
    expect_lines_in_order(marked, {"TEST", "8690000000017", "1 / 1"});

    // Kept for a look at the rendering when asked for.
    if (const char* keep = std::getenv("VARDUNA_KEEP_LABEL_PDF"))
        std::filesystem::copy(temp.path() / "pdf", keep,
                              std::filesystem::copy_options::overwrite_existing | std::filesystem::copy_options::recursive);
}

}  // namespace
}  // namespace varduna::sevk
