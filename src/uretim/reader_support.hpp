// Small pieces shared by the slip's workbook readers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace varduna::uretim {

// A path text as the page sent it (UTF-8) as a file-system path.
inline std::filesystem::path file_system_path(std::string_view path) {
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

// An optional "+" or "-" then ASCII digits only, within the 32-bit signed range.
std::optional<std::int32_t> parse_int32(std::string_view text);

}  // namespace varduna::uretim
