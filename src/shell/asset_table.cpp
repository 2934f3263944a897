/*
 * Finds, labels and unpacks the page's embedded files. serve_asset turns a request path into
 * candidate keys, takes the first one that AssetTable::find knows, and only then has it
 * decompressed, so an entry stays compressed until it is asked for. The table copies and sorts the
 * entries, but their keys and compressed bytes remain views into the caller's storage, which must
 * outlive the table.
 */
#include "shell/asset_table.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include <brotli/decode.h>

#include "shell/local_file_scope.hpp"

namespace varduna::shell {

AssetTable::AssetTable(std::span<const EmbeddedAsset> entries) : entries_(entries.begin(), entries.end()) {
    std::ranges::sort(entries_, {}, &EmbeddedAsset::key);
}

const EmbeddedAsset* AssetTable::find(std::string_view key) const {
    // The binary search relies on the constructor's sort. It yields the first key not less than
    // the wanted one, possibly a greater neighbour, hence the equality test.
    const auto found = std::ranges::lower_bound(entries_, key, {}, &EmbeddedAsset::key);
    return (found != entries_.end() && found->key == key) ? &*found : nullptr;
}

std::string content_type_for(std::string_view key) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 13> types{{
        {".html", "text/html"},
        {".js", "text/javascript"},
        {".mjs", "text/javascript"},
        {".css", "text/css"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".png", "image/png"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
        {".json", "application/json"},
        {".woff", "font/woff"},
        {".woff2", "font/woff2"},
        {".txt", "text/plain"},
    }};
    const std::size_t slash = key.rfind('/');
    const std::size_t dot = key.rfind('.');
    // A dot counts only after the last slash: "/v1.2/readme" has no extension and falls through to
    // the generic type.
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
        std::string extension(key.substr(dot));
        for (char& c : extension) c = static_cast<char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
        for (const auto& [ext, type] : types) {
            if (ext == extension) return std::string(type);
        }
    }
    return "application/octet-stream";
}

std::expected<std::vector<std::uint8_t>, std::string> decompress_asset(const EmbeddedAsset& asset) {
    std::vector<std::uint8_t> plain(asset.plain_size);
    std::size_t decoded_size = plain.size();
    const BrotliDecoderResult result =
        BrotliDecoderDecompress(asset.stored.size(), asset.stored.data(), &decoded_size, plain.data());
    // Brotli reads decoded_size as the buffer's capacity and writes back the real length; a
    // shorter result would leave trailing zero bytes, so it is refused.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != asset.plain_size) {
        return std::unexpected("embedded file " + std::string(asset.key) + " cannot be decompressed");
    }
    return plain;
}

std::expected<ServedAsset, std::string> serve_asset(const AssetTable& table, std::string_view request_path) {
    if (request_path.ends_with('/')) request_path.remove_suffix(1);
    std::string path = percent_decode(request_path).value_or(std::string(request_path));
    if (path.starts_with('/')) path.erase(0, 1);
    if (path.empty()) path = "index.html";

    const EmbeddedAsset* asset = nullptr;
    // "/docs/" has become "docs" here, so "/docs" is tried before "/docs.html" and
    // "/docs/index.html".
    for (const std::string& key : {"/" + path, "/" + path + ".html", "/" + path + "/index.html", std::string("/index.html")}) {
        if ((asset = table.find(key))) break;
    }
    if (!asset) return std::unexpected("the page has no index.html");
    auto bytes = decompress_asset(*asset);
    if (!bytes) return std::unexpected(bytes.error());
    return ServedAsset{std::string(asset->key), content_type_for(asset->key), std::move(*bytes)};
}

}  // namespace varduna::shell
