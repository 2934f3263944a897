// Read-only access to the entries of a ZIP archive held in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct zip;
struct zip_stat;

namespace varduna::platform {

enum class ZipError { not_zip, damaged, missing_entry, too_large, unsupported_method, encrypted, corrupt_entry, too_many_entries };

// Short texts of our own for each error kind.
std::string_view zip_error_text(ZipError error);

// Entries larger than this (uncompressed) are refused. An entry must inflate to exactly the size
// that the archive's directory states, so one that states more is refused before it is decoded, and
// one whose data runs past its stated size is stopped there.
inline constexpr std::size_t default_entry_cap = std::size_t{256} << 20;

// Archives that say they hold more entries than this are refused before their directory is read:
// each entry costs a few hundred bytes of bookkeeping, and a workbook has a few dozen.
inline constexpr std::uint64_t max_entries = 100'000;

// Stored, deflate and bzip2 entries are decoded by libzip; XZ (95) and zstd (93) entries are read
// raw and decoded here. Not safe for use from several threads at once.
class ZipReader {
public:
    // An archive with two entries of one name, or of names that differ only in the case of ASCII
    // letters, is damaged: which of them a reader means is unknown.
    static std::expected<ZipReader, ZipError> open(std::vector<std::uint8_t> bytes);

    ZipReader(ZipReader&&) noexcept;
    ZipReader& operator=(ZipReader&&) noexcept;
    ~ZipReader();

    // Entry names are compared exactly first, then ignoring ASCII case (part names are
    // case-insensitive in workbook packages).
    bool contains(std::string_view name) const;
    std::vector<std::string> names() const;

    // The uncompressed size that the directory states for an entry: what reading it gives, or an
    // error.
    std::expected<std::uint64_t, ZipError> size(std::string_view name) const;
    std::expected<std::string, ZipError> read(std::string_view name, std::size_t cap = default_entry_cap) const;

private:
    struct ArchiveCloser { void operator()(zip* archive) const; };
    ZipReader(std::vector<std::uint8_t> bytes, std::unique_ptr<zip, ArchiveCloser> archive);
    std::expected<std::uint64_t, ZipError> locate(std::string_view name) const;
    std::expected<zip_stat, ZipError> stat(std::string_view name) const;

    std::vector<std::uint8_t> bytes_;  // the archive reads straight from this buffer
    std::unique_ptr<zip, ArchiveCloser> archive_;
    // Entry names with ASCII letters lowered, made when the archive is opened (no two entries
    // may share one), so many case-blind lookups in a large archive stay cheap.
    std::unordered_map<std::string, std::uint64_t> folded_names_;
};

}  // namespace varduna::platform
