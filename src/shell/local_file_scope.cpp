/*
 * Turns the path part of a local-file URL into the bytes of a picture, or into an error text.
 * Reading goes through the scope check, which goes through the decoder, and a failure in either is
 * passed up unchanged. Folder and name are judged on the canonical path, and that same path is the
 * one measured and opened.
 */
#include "shell/local_file_scope.hpp"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace varduna::shell {
namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Five characters at least, so that something stands before the extension: ".png" alone is
// refused, "a.PNG" passes.
bool is_png_name(const std::string& name) {
    if (name.size() < 5) return false;
    std::string ext = name.substr(name.size() - 4);
    for (char& c : ext) c = static_cast<char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
    return ext == ".png";
}

}  // namespace

std::expected<std::string, std::string> percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            // A digit missing at the end of the text counts as a bad one, so "%4" fails; "%2F"
            // gives 2 * 16 + 15 = 47, a slash.
            const int hi = i + 1 < text.size() ? hex_value(text[i + 1]) : -1;
            const int lo = i + 2 < text.size() ? hex_value(text[i + 2]) : -1;
            if (hi < 0 || lo < 0) return std::unexpected("broken percent escape");
            c = static_cast<char>(hi * 16 + lo);
            i += 2;
        }
        // Tested after decoding, so that "%00" is refused like a raw NUL.
        if (c == '\0') return std::unexpected("NUL in path");
        out.push_back(c);
    }
    return out;
}

std::expected<std::string, std::string> local_file_in_scope(std::string_view url_path) {
    // Takes off only the URL's own slash: "/%2Ftmp%2Fa.png" leaves "%2Ftmp%2Fa.png", which decodes
    // to "/tmp/a.png".
    if (url_path.starts_with('/')) url_path.remove_prefix(1);
    auto path = percent_decode(url_path);
    if (!path) return std::unexpected(path.error());
    if (!path->starts_with('/')) return std::unexpected("not an absolute path");
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::canonical(*path, error);
    if (error) return std::unexpected(error.message());
    if (!std::filesystem::is_regular_file(canonical, error)) return std::unexpected("not a file");
    if (canonical.parent_path().filename() != "barkod_preview" || !is_png_name(canonical.filename().string())) {
        return std::unexpected("outside the preview folders");
    }
    return canonical.string();
}

std::expected<std::vector<std::uint8_t>, std::string> read_local_file(std::string_view url_path) {
    auto path = local_file_in_scope(url_path);
    if (!path) return std::unexpected(path.error());
    std::error_code error;
    const auto size = std::filesystem::file_size(*path, error);
    if (error) return std::unexpected(error.message());
    if (size > max_local_file_bytes) return std::unexpected("file too large");
    std::ifstream in(*path, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    // A file that has shrunk since it was measured ends the read early and fails here; an empty
    // one gives no bytes and no error.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        return std::unexpected("cannot read the file");
    }
    return bytes;
}

}  // namespace varduna::shell
