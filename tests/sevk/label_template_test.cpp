/*
 * Checks the packaged document template and the writer that turns it into label files. The
 * template is read as entries without word/document.xml, and write_label_file puts those entries
 * and a freshly filled document into a new package, with the document last. The tests open both
 * the built-in package and the written files with libzip, so names, order, compression and content
 * are compared as a ZIP reader sees them. The entry order in written_order is the shared
 * reference: reading must yield it without its last name, writing must yield it whole.
 */
#include "sevk/label_template.hpp"

#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <zip.h>

#include <memory>
#include <string>
#include <vector>

#include "sevk/label_document.hpp"
#include "shipment_test_support.hpp"

namespace varduna::sevk {
namespace {

struct StoredEntry {
    std::string name;
    // The compression method recorded in the archive, compared below with ZIP_CM_DEFLATE.
    std::uint16_t method = 0;
    std::string data;
};

// Lists the entries in the order of the archive's directory, with their data decompressed. An
// archive that does not open fails the running test and gives an empty list, so check the size
// before indexing the result.
std::vector<StoredEntry> zip_entries(const std::string& path) {
    int error = 0;
    // zip_discard closes the archive without writing anything back, which suits a file opened only
    // for reading. unique_ptr does not call it when zip_open returned null.
    std::unique_ptr<zip_t, decltype(&zip_discard)> archive(zip_open(path.c_str(), ZIP_RDONLY, &error), zip_discard);
    EXPECT_TRUE(archive) << "not a ZIP archive: " << path;
    std::vector<StoredEntry> entries;
    if (!archive) return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive.get(), 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive.get(), i, 0, &stat);
        // stat.size is the uncompressed size, so the string is given its full length first and
        // zip_fread fills it in place.
        StoredEntry entry{stat.name, stat.comp_method, std::string(stat.size, '\0')};
        zip_file_t* file = zip_fopen_index(archive.get(), i, 0);
        zip_fread(file, entry.data.data(), stat.size);
        zip_fclose(file);
        entries.push_back(std::move(entry));
    }
    return entries;
}

// word/document.xml stands last because the writer adds it after the template's own entries; in
// the built-in package it sits at index 2.
const std::vector<std::string> written_order = {
    "[Content_Types].xml",      "_rels/.rels",          "word/_rels/document.xml.rels", "word/theme/theme1.xml",
    "word/settings.xml",        "customXml/item1.xml",  "customXml/itemProps1.xml",     "word/styles.xml",
    "word/webSettings.xml",     "word/fontTable.xml",   "docProps/core.xml",            "docProps/app.xml",
    "customXml/_rels/item1.xml.rels", "word/document.xml"};

// Fourteen entries are stored, but reading returns thirteen: word/document.xml is left out, since
// each label brings its own.
TEST(LabelTemplate, PackageHoldsFourteenDeflatedEntriesAndReadsAsThirteen) {
    test::TempFolder folder;
    const auto package = label_template_package();
    const std::string path = folder / "template.docx";
    {
        // The inner scope closes the stream, and so flushes it, before libzip opens the same path.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(package.data()), static_cast<std::streamsize>(package.size()));
    }
    const auto stored = zip_entries(path);
    ASSERT_EQ(stored.size(), 14u);
    EXPECT_EQ(stored[2].name, "word/document.xml");
    for (const auto& entry : stored) {
        EXPECT_EQ(entry.method, ZIP_CM_DEFLATE) << entry.name;
        pugi::xml_document xml;
        EXPECT_TRUE(xml.load_buffer(entry.data.data(), entry.data.size())) << entry.name << " is not XML";
    }

    const auto entries = read_template_entries();
    ASSERT_TRUE(entries.has_value()) << entries.error();
    std::vector<std::string> names;
    for (const auto& entry : *entries) names.push_back(entry.entry_name);
    // The range stops one short of the end to drop word/document.xml, the name that reading must
    // not return.
    EXPECT_EQ(names, std::vector<std::string>(written_order.begin(), written_order.end() - 1));
}

TEST(LabelTemplate, FontTableAndDefaultsNameWhatTheLabelsNeed) {
    const auto entries = read_template_entries();
    ASSERT_TRUE(entries.has_value());
    // An unknown name gives an empty string, which pugixml refuses to load as a document, so a
    // missing part fails the ASSERT on loading.
    auto part = [&](std::string_view name) {
        for (const auto& entry : *entries)
            if (entry.entry_name == name) return std::string(entry.data.begin(), entry.data.end());
        return std::string();
    };
    pugi::xml_document fonts;
    ASSERT_TRUE(fonts.load_string(part("word/fontTable.xml").c_str()));
    EXPECT_TRUE(fonts.select_node("//w:font[@w:name='IDAHC39M Code 39 Barcode']"));
    pugi::xml_document styles;
    ASSERT_TRUE(styles.load_string(part("word/styles.xml").c_str()));
    // w:sz counts half points, so 22 means 11-point text. If a query finds nothing, pugixml hands
    // back null nodes whose attribute value is "", so the comparison fails instead of crashing.
    EXPECT_STREQ(styles.select_node("//w:rPrDefault//w:sz").node().attribute("w:val").value(), "22");
    EXPECT_STREQ(styles.select_node("//w:rPrDefault//w:lang").node().attribute("w:val").value(), "tr-TR");
    const auto spacing = styles.select_node("//w:pPrDefault//w:spacing").node();
    EXPECT_STREQ(spacing.attribute("w:after").value(), "200");
    EXPECT_STREQ(spacing.attribute("w:line").value(), "276");
    // The content types must still declare the main document although its entry is not among those
    // read, because the writer adds that part without changing this one.
    EXPECT_NE(part("[Content_Types].xml").find("PartName=\"/word/document.xml\""), std::string::npos);
}

TEST(WriteLabelFile, WritesTheTemplateThenTheProgramsDocumentLast) {
    test::TempFolder folder;
    const auto entries = read_template_entries();
    ASSERT_TRUE(entries.has_value());
    const std::string document = fill_label_document("E1", "1 / 1", "9", "C", "N", "K", false);
    ASSERT_TRUE(write_label_file(folder.path().string(), "K_1_1.docx", *entries, document).has_value());

    const auto stored = zip_entries(folder / "K_1_1.docx");
    std::vector<std::string> names;
    for (const auto& entry : stored) {
        names.push_back(entry.name);
        EXPECT_EQ(entry.method, ZIP_CM_DEFLATE) << entry.name;
    }
    EXPECT_EQ(names, written_order);
    ASSERT_FALSE(stored.empty());
    // The filled text must come back byte for byte; the writer does not reformat it.
    EXPECT_EQ(stored.back().data, document);
    EXPECT_NE(stored.front().data.find("/word/document.xml"), std::string::npos);

    // Entries without their package are compressed from their data: the same parts come out.
    auto loose = *entries;
    // Dropping the package forces the other path through the writer. Only names and uncompressed
    // data are compared afterwards, as the compressed bytes may differ between the two paths.
    for (auto& entry : loose) entry.package.reset();
    ASSERT_TRUE(write_label_file(folder.path().string(), "loose.docx", loose, document).has_value());
    const auto recompressed = zip_entries(folder / "loose.docx");
    ASSERT_EQ(recompressed.size(), stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        EXPECT_EQ(recompressed[i].name, stored[i].name);
        EXPECT_EQ(recompressed[i].data, stored[i].data) << stored[i].name;
    }

    // A second write of the same name replaces the file, not appends to it.
    ASSERT_TRUE(write_label_file(folder.path().string(), "K_1_1.docx", *entries, "x").has_value());
    // The document "x" is not XML, yet it is stored as given: the writer does not check what it is
    // handed.
    EXPECT_EQ(zip_entries(folder / "K_1_1.docx").back().data, "x");
}

// The folder does not exist, so creating the file fails. The message must carry the file name and
// a reason after " - ", but no part of the folder's path.
TEST(WriteLabelFile, UnwritableFileNamesTheFileNotTheFolder) {
    test::TempFolder folder;
    const auto result = write_label_file(folder / "missing", "A_1_1.docx", {}, "doc");
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().starts_with("Dosya oluşturulamadı: A_1_1.docx - ")) << result.error();
    EXPECT_EQ(result.error().find("missing"), std::string::npos);
}

}  // namespace
}  // namespace varduna::sevk
