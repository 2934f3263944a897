// The local-file URL under which the shell serves the label preview picture to the page. Only a
// PNG picture directly inside a "barkod_preview" folder is served, judged after the path has been
// resolved on disk (links followed), so no other file can be read through it.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace varduna::shell {

// Decodes %XX escapes; fails on a broken escape or a NUL byte.
std::expected<std::string, std::string> percent_decode(std::string_view text);

// The canonical path of the file that the URL path ("/" + encodeURIComponent(path)) names, when
// it lies in the scope; otherwise why it is refused.
std::expected<std::string, std::string> local_file_in_scope(std::string_view url_path);

// The bytes of a file in the scope, refused beyond this size.
inline constexpr std::uintmax_t max_local_file_bytes = 64u << 20;
std::expected<std::vector<std::uint8_t>, std::string> read_local_file(std::string_view url_path);

}  // namespace varduna::shell
