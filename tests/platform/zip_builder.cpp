/*
 * Builds ZIP archives in memory from raw entries, and minimal workbook packages from XML parts.
 * The entry makers pack the content and record its method, CRC and unpacked size; build_zip then
 * writes those fields as they stand, without checking them against the data. A test can therefore
 * change an entry between the two steps and get an archive with exactly that defect. For
 * workbooks, workbook_parts returns a map of parts that can be edited the same way before
 * build_package stores them uncompressed.
 */
#include "platform/zip_builder.hpp"

#include <lzma.h>
#include <stdexcept>
#include <zstd.h>

namespace varduna::platform::testing {

namespace {

// ZIP fields are little-endian, so the low byte goes first: 0x0021 becomes 21 00. Bits above the
// sixteenth are dropped.
void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Low half first, so 0x04034b50 comes out as 50 4b 03 04, the letters PK followed by 3 and 4.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
// Appends the bare bytes with no length or terminator; the length must already stand in the
// header.
void put(std::vector<std::uint8_t>& out, const std::string& s) { out.insert(out.end(), s.begin(), s.end()); }

}  // namespace

// ZIP uses the same CRC-32 as liblzma, so its function serves entries of all methods. Starting
// from 0, empty content gives 0.
std::uint32_t crc_of(const std::string& content) {
    return lzma_crc32(reinterpret_cast<const std::uint8_t*>(content.data()), content.size(), 0);
}

RawEntry stored(std::string name, const std::string& content) {
    return {std::move(name), 0, content, crc_of(content), content.size()};
}

RawEntry xz_entry(std::string name, const std::string& content) {
    // The bound is the worst case for this input, so data that does not compress still fits.
    std::string packed(lzma_stream_buffer_bound(content.size()), '\0');
    std::size_t used = 0;
    // The CRC64 is the xz stream's own check, apart from the CRC-32 in the ZIP headers. `used` is
    // the write position and must start at 0.
    if (lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr, reinterpret_cast<const std::uint8_t*>(content.data()),
                                content.size(), reinterpret_cast<std::uint8_t*>(packed.data()), &used, packed.size()) != LZMA_OK)
        throw std::runtime_error("xz encoding failed");
    // Cuts off the unused rest of the buffer, which would otherwise be counted as packed data.
    packed.resize(used);
    return {std::move(name), 95, packed, crc_of(content), content.size()};
}

RawEntry zstd_entry(std::string name, const std::string& content) {
    std::string packed(ZSTD_compressBound(content.size()), '\0');
    const std::size_t used = ZSTD_compress(packed.data(), packed.size(), content.data(), content.size(), 3);
    // The result is either a size or an error code in the same type, so it must be tested before
    // it is used as a length.
    if (ZSTD_isError(used)) throw std::runtime_error("zstd encoding failed");
    packed.resize(used);
    return {std::move(name), 93, packed, crc_of(content), content.size()};
}

std::vector<std::uint8_t> build_zip(const std::vector<RawEntry>& entries) {
    std::vector<std::uint8_t> out;
    std::vector<std::uint32_t> offsets;
    // Version needed to extract, times ten: 6.3 for xz (95) and zstd (93), 2.0 for the rest.
    const auto version = [](const RawEntry& e) { return e.method == 95 || e.method == 93 ? 63u : 20u; };
    for (const auto& e : entries) {
        // Taken before the header is written, because the directory points at the start of the
        // local header. With a one-byte name and three packed bytes, the second entry starts at 30
        // + 1 + 3 = 34.
        offsets.push_back(static_cast<std::uint32_t>(out.size()));
        put32(out, 0x04034b50);
        put16(out, version(e));
        put16(out, e.flags);
        put16(out, e.method);
        put16(out, 0);       // time
        put16(out, 0x21);    // date: 1980-01-01
        put32(out, e.crc);
        // Taken from the bytes really present, so shortening `packed` still gives a well-formed
        // archive; the unpacked size below is whatever the entry states.
        put32(out, static_cast<std::uint32_t>(e.packed.size()));
        put32(out, static_cast<std::uint32_t>(e.size));
        put16(out, static_cast<std::uint32_t>(e.name.size()));
        put16(out, 0);
        put(out, e.name);
        put(out, e.packed);
    }
    const auto directory = static_cast<std::uint32_t>(out.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& e = entries[i];
        put32(out, 0x02014b50);
        // First the version that made the entry, then the version needed to read it.
        put16(out, version(e));
        put16(out, version(e));
        put16(out, e.flags);
        put16(out, e.method);
        put16(out, 0);
        put16(out, 0x21);
        put32(out, e.crc);
        put32(out, static_cast<std::uint32_t>(e.packed.size()));
        put32(out, static_cast<std::uint32_t>(e.size));
        put16(out, static_cast<std::uint32_t>(e.name.size()));
        put16(out, 0);  // extra
        put16(out, 0);  // comment
        put16(out, 0);  // disk
        put16(out, 0);  // internal attributes
        put32(out, 0);  // external attributes
        put32(out, offsets[i]);
        put(out, e.name);
    }
    // Measured before the end record is appended, which does not belong to the directory.
    const auto directory_size = static_cast<std::uint32_t>(out.size()) - directory;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    // Entries on this disk, then entries in total; the same for an archive in one piece.
    put16(out, static_cast<std::uint32_t>(entries.size()));
    put16(out, static_cast<std::uint32_t>(entries.size()));
    put32(out, directory_size);
    put32(out, directory);
    put16(out, 0);
    return out;
}

// The data is inserted unescaped, so it must already be valid XML.
std::string sheet_xml(const std::string& sheet_data) {
    return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
           R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
           "<sheetData>" + sheet_data + "</sheetData></worksheet>";
}

Parts workbook_parts(const std::vector<std::pair<std::string, std::string>>& sheets, const std::string& shared_strings,
                     const std::string& styles) {
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    Parts parts;
    parts["[Content_Types].xml"] =
        R"(<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)";
    parts["_rels/.rels"] = R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                           R"(<Relationship Id="rId1" Type=")" + rel + R"(officeDocument" Target="xl/workbook.xml"/></Relationships>)";
    std::string workbook = R"(<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
                           R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)";
    std::string relationships = R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        // One number ties a sheet together: the first gets sheetId 1, rId1 and the part
        // sheet1.xml. The name is not escaped, so a quote or ampersand must come in as an XML
        // entity.
        workbook += R"(<sheet name=")" + sheets[i].first + R"(" sheetId=")" + n + R"(" r:id="rId)" + n + R"("/>)";
        // Targets are relative to the xl folder of the workbook part, hence no xl/ prefix here but
        // one in the part name below.
        relationships += R"(<Relationship Id="rId)" + n + R"(" Type=")" + rel + R"(worksheet" Target="worksheets/sheet)" + n + R"(.xml"/>)";
        parts["xl/worksheets/sheet" + n + ".xml"] = sheets[i].second;
    }
    // An empty string leaves out both the part and its relationship, so nothing points at a
    // missing part. The id rIdS cannot clash with the numbered sheet ids.
    if (!shared_strings.empty()) {
        relationships += R"(<Relationship Id="rIdS" Type=")" + rel + R"(sharedStrings" Target="sharedStrings.xml"/>)";
        parts["xl/sharedStrings.xml"] = shared_strings;
    }
    if (!styles.empty()) {
        relationships += R"(<Relationship Id="rIdT" Type=")" + rel + R"(styles" Target="styles.xml"/>)";
        parts["xl/styles.xml"] = styles;
    }
    parts["xl/workbook.xml"] = workbook + "</sheets></workbook>";
    parts["xl/_rels/workbook.xml.rels"] = relationships + "</Relationships>";
    return parts;
}

std::vector<std::uint8_t> build_package(const Parts& parts) {
    std::vector<RawEntry> entries;
    // The map is sorted by name, so equal parts give equal bytes whatever order they were added
    // in.
    for (const auto& [name, content] : parts) entries.push_back(stored(name, content));
    return build_zip(entries);
}

}  // namespace varduna::platform::testing
