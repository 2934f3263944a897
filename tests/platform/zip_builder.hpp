// Test helper: ZIP archives built byte by byte, so that any method, flag or lying header can be
// written, and minimal workbook packages from their XML parts.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace varduna::platform::testing {

struct RawEntry {
    std::string name;
    std::uint16_t method = 0;
    std::string packed;           // the entry's bytes as stored in the archive
    std::uint32_t crc = 0;        // of the unpacked content
    std::uint64_t size = 0;       // unpacked size written in the headers
    std::uint16_t flags = 0;      // general purpose bits (bit 0: encrypted)
};

std::uint32_t crc_of(const std::string& content);
RawEntry stored(std::string name, const std::string& content);
RawEntry xz_entry(std::string name, const std::string& content);
RawEntry zstd_entry(std::string name, const std::string& content);

std::vector<std::uint8_t> build_zip(const std::vector<RawEntry>& entries);

// Parts of a workbook package by part name.
using Parts = std::map<std::string, std::string>;

// A package with one worksheet part per (name, sheet XML) and, when given, shared strings and
// styles; tests change or remove parts before building.
Parts workbook_parts(const std::vector<std::pair<std::string, std::string>>& sheets, const std::string& shared_strings = {},
                     const std::string& styles = {});
std::vector<std::uint8_t> build_package(const Parts& parts);

// A worksheet part around the given <sheetData> content.
std::string sheet_xml(const std::string& sheet_data);

}  // namespace varduna::platform::testing
