// The label template package carried inside the executable, and the writing of one label file:
// the template's parts copied unchanged, the label's own main document added last.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct zip;  // libzip's archive

namespace varduna::sevk {

// The template .docx package (14 deflated entries); generated at build time from
// src/sevk/label_template/.
std::span<const std::uint8_t> label_template_package();

struct TemplateEntry {
    std::string entry_name;
    std::vector<std::uint8_t> data;  // uncompressed
    // The package and the entry's index in it: label files copy the entry's deflated bytes from
    // there instead of compressing `data` again for every label. Without it, `data` is compressed.
    std::shared_ptr<zip> package;
    std::uint64_t index = 0;
};

// Every entry of the template package except "word/document.xml", in package order.
std::expected<std::vector<TemplateEntry>, std::string> read_template_entries();

// Writes folder/file_name as a .docx: the template entries in order, then "word/document.xml"
// holding `document`.
std::expected<void, std::string> write_label_file(std::string_view folder, std::string_view file_name,
                                                  const std::vector<TemplateEntry>& entries,
                                                  std::string_view document);

}  // namespace varduna::sevk
