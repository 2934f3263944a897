// The page's files, carried brotli-compressed in a table built into the executable, and the rules
// by which a request of the page finds one of them. The table is generated at build time and
// linked only into the programs that serve the page; everything here takes it as a parameter.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varduna::shell {

struct EmbeddedAsset {
    std::string_view key;                  // request path, beginning with "/"
    std::span<const std::uint8_t> stored;  // one brotli stream
    std::size_t plain_size = 0;            // size after decompression
};

// Exact-match lookup from key to entry.
class AssetTable {
public:
    AssetTable() = default;
    explicit AssetTable(std::span<const EmbeddedAsset> entries);

    const EmbeddedAsset* find(std::string_view key) const;
    std::size_t size() const { return entries_.size(); }

private:
    std::vector<EmbeddedAsset> entries_;  // sorted by key
};

struct ServedAsset {
    std::string key;
    std::string content_type;
    std::vector<std::uint8_t> bytes;
};

std::string content_type_for(std::string_view key);

std::expected<std::vector<std::uint8_t>, std::string> decompress_asset(const EmbeddedAsset& asset);

// The file for a request path: one trailing "/" removed, percent-escapes decoded, the leading "/"
// removed, empty meaning "index.html"; then the key itself, with ".html", with "/index.html", and
// finally "/index.html", so that any path receives at least the page's HTML document.
std::expected<ServedAsset, std::string> serve_asset(const AssetTable& table, std::string_view request_path);

}  // namespace varduna::shell
