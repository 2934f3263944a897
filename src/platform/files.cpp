/*
 * Wraps the standard file-system and stream classes so that failures come back as values carrying
 * the system's error text. Path texts pass through to_path before they reach the system, and the
 * three yes-or-no queries share status_of, which turns any failure into "nothing there". The
 * stream functions take their reason from errno, the others from an error_code.
 */
#include "platform/files.hpp"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>

#include "platform/paths.hpp"

namespace fs = std::filesystem;

namespace varduna::platform {

namespace {

// A path text with a NUL byte would be cut short by the system calls, so it names nothing.
std::expected<fs::path, std::string> to_path(std::string_view text) {
    if (holds_nul(text)) return std::unexpected(std::make_error_code(std::errc::invalid_argument).message());
    // Going through char8_t has the bytes read as UTF-8, not in the system's narrow encoding.
    return fs::path(std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::string to_text(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

std::optional<fs::file_status> status_of(std::string_view text) {
    auto path = to_path(text);
    if (!path) return std::nullopt;
    std::error_code error;
    // Links are followed, so a link that leads nowhere counts as not existing.
    fs::file_status status = fs::status(*path, error);
    if (error || !fs::exists(status)) return std::nullopt;
    return status;
}

// The stream classes keep no error code; the failed system call leaves it in errno.
std::string last_system_error(int saved_errno) {
    // When errno was left at 0, a general input/output error stands in, so a failure never reads
    // as success.
    return std::generic_category().message(saved_errno != 0 ? saved_errno : EIO);
}

}  // namespace

bool path_exists(std::string_view path) { return status_of(path).has_value(); }

bool is_folder(std::string_view path) {
    auto status = status_of(path);
    return status && fs::is_directory(*status);
}

bool is_regular_file(std::string_view path) {
    auto status = status_of(path);
    return status && fs::is_regular_file(*status);
}

std::expected<std::vector<FolderEntry>, std::string> list_folder(std::string_view folder) {
    auto path = to_path(folder);
    if (!path) return std::unexpected(path.error());
    std::error_code error;
    fs::directory_iterator it(*path, error);
    if (error) return std::unexpected(error.message());
    std::vector<FolderEntry> entries;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) return std::unexpected(error.message());
        FolderEntry entry;
        entry.name = to_text(it->path().filename());
        entry.path = join(folder, entry.name);
        std::error_code kind_error;
        // Has its own error code, so an entry whose kind cannot be read is listed as not a folder
        // instead of failing the whole listing. A link to a folder counts as a folder.
        entry.is_folder = it->is_directory(kind_error);
        entries.push_back(std::move(entry));
    }
    // A failed increment makes the iterator equal to the end, which leaves the loop; without this
    // check a partial listing would pass for a complete one.
    if (error) return std::unexpected(error.message());
    // The system gives entries in no promised order. Comparing bytes puts "Z" before "a".
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return entries;
}

std::expected<void, std::string> create_folders(std::string_view folder) {
    auto path = to_path(folder);
    if (!path) return std::unexpected(path.error());
    std::error_code error;
    // A folder that already exists is not an error here.
    fs::create_directories(*path, error);
    if (error) return std::unexpected(error.message());
    // An existing file of that name is not a folder.
    if (!fs::is_directory(*path, error)) return std::unexpected(std::make_error_code(std::errc::not_a_directory).message());
    return {};
}

std::expected<std::vector<std::uint8_t>, std::string> read_file(std::string_view path_text) {
    auto path = to_path(path_text);
    if (!path) return std::unexpected(path.error());
    std::error_code error;
    // On POSIX systems a folder can be opened for reading and fails only at the read, so it is
    // turned away first. If this query itself fails, the open below reports the reason.
    if (fs::is_directory(*path, error)) return std::unexpected(std::make_error_code(std::errc::is_a_directory).message());
    // Successful calls do not reset errno, so an older failure could otherwise be reported as this
    // one's.
    errno = 0;
    std::ifstream in(*path, std::ios::binary);
    if (!in) return std::unexpected(last_system_error(errno));
    std::vector<std::uint8_t> bytes;
    char chunk[65536];
    while (in) {
        in.read(chunk, sizeof chunk);
        // The last read usually comes up short and sets the fail state, yet its bytes count: 70000
        // bytes arrive as 65536 and then 4464.
        bytes.insert(bytes.end(), chunk, chunk + in.gcount());
    }
    // Reaching the end also sets the fail bit, so only bad() tells a real read error from a normal
    // finish.
    if (in.bad()) return std::unexpected(last_system_error(errno));
    return bytes;
}

std::expected<void, std::string> write_file(std::string_view path_text, std::span<const std::uint8_t> bytes) {
    auto path = to_path(path_text);
    if (!path) return std::unexpected(path.error());
    errno = 0;
    // Opening already discards the old content, so after a later failure the file may hold only
    // part of `bytes`.
    std::ofstream out(*path, std::ios::binary | std::ios::trunc);
    if (!out) return std::unexpected(last_system_error(errno));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();  // a full disk often shows only when the buffer is flushed
    // The stream keeps its failed state, so this one test covers both the write and the close.
    if (!out) return std::unexpected(last_system_error(errno));
    return {};
}

std::expected<void, std::string> write_text_file(std::string_view path, std::string_view text) {
    return write_file(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::expected<void, std::string> remove_file(std::string_view path_text) {
    auto path = to_path(path_text);
    if (!path) return std::unexpected(path.error());
    std::error_code error;
    // Looks at the entry itself, so a link to a folder can be removed as a link. The check is
    // needed because fs::remove would also delete an empty folder.
    if (fs::is_directory(fs::symlink_status(*path, error)))
        return std::unexpected(std::make_error_code(std::errc::is_a_directory).message());
    // fs::remove returns false without an error when nothing was there, so that case gets its
    // error code here.
    if (!fs::remove(*path, error)) {
        if (!error) error = std::make_error_code(std::errc::no_such_file_or_directory);
        return std::unexpected(error.message());
    }
    return {};
}

}  // namespace varduna::platform
