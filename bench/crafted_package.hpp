// Writing a crafted workbook part by part: each part deflated at the highest level, so the deflate
// ratio, not a spreadsheet program, sets the file's size.
#pragma once

#include <zip.h>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

namespace varduna::bench {

// Part name -> content, in name order.
using PackageParts = std::map<std::string, std::string>;

// Writes the parts as a ZIP package at `path`; throws std::runtime_error when it cannot.
inline void write_deflated_package(const std::filesystem::path& path, const PackageParts& parts) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) throw std::runtime_error("cannot create " + path.string());
    for (const auto& [name, content] : parts) {
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        const zip_int64_t index = source ? zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0 || zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9) != 0) {
            if (index < 0) zip_source_free(source);
            zip_discard(archive);
            throw std::runtime_error("cannot add " + name);
        }
    }
    if (zip_close(archive) != 0) throw std::runtime_error("cannot save " + path.string());
}

// The same, false when it cannot.
inline bool try_write_deflated_package(const std::filesystem::path& path, const PackageParts& parts) {
    try {
        write_deflated_package(path, parts);
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

}  // namespace varduna::bench
