// File-system access as the commands need it. Paths are UTF-8 texts exactly as the page sent them;
// a path with a NUL byte names nothing. Error texts are the system's.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varduna::platform {

// True when the path's attributes can be read (files and folders alike).
bool path_exists(std::string_view path);
bool is_folder(std::string_view path);
bool is_regular_file(std::string_view path);

struct FolderEntry {
    std::string name;  // file name only
    std::string path;  // folder joined with name
    bool is_folder = false;
};
// Entries of a folder (not recursive), sorted by name byte-wise; the system's error text on failure.
std::expected<std::vector<FolderEntry>, std::string> list_folder(std::string_view folder);

// Creates the folder and every missing parent; the system's error text on failure.
std::expected<void, std::string> create_folders(std::string_view folder);

std::expected<std::vector<std::uint8_t>, std::string> read_file(std::string_view path);
// Creates or truncates the file and writes all bytes.
std::expected<void, std::string> write_file(std::string_view path, std::span<const std::uint8_t> bytes);
std::expected<void, std::string> write_text_file(std::string_view path, std::string_view text);
// Removes one file or link (not a folder); a missing file is an error.
std::expected<void, std::string> remove_file(std::string_view path);

}  // namespace varduna::platform
