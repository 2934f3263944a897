/*
 * Builds a small folder tree with real files and symbolic links under the temporary directory and
 * asks for its files through percent-encoded request paths. The tests expect bytes only for
 * pictures that really lie in a barkod_preview folder, and an error for everything else they try.
 * The fixture makes a new tree before each test and deletes it afterwards, so the tests share
 * nothing on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "shell/local_file_scope.hpp"

namespace varduna::shell {
namespace {

namespace fs = std::filesystem;

// Keeps letters, digits and - _ . ~ and escapes every other byte, slashes included, so a whole
// path becomes a single segment: "/a b" turns into "%2Fa%20b".
std::string encode_component(std::string_view text) {
    std::string out;
    // Read as unsigned char because isalnum must not get a negative value, which bytes of
    // non-ASCII names could otherwise give.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            // Room for the percent sign, two hex digits and the closing NUL.
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", c);
            out += escape;
        }
    }
    return out;
}

class LocalFileScope : public ::testing::Test {
protected:
    void SetUp() override {
        // The random number keeps test runs at the same time out of each other's folders.
        root_ = fs::temp_directory_path() / ("varduna_local_file_" + std::to_string(std::random_device{}()));
        fs::create_directories(root_ / "Sevk 1" / "barkod_preview");
        fs::create_directories(root_ / "barkod_cikti");
        write(root_ / "Sevk 1" / "barkod_preview" / "etiket 1.png", "PNG-bytes");
        write(root_ / "Sevk 1" / "barkod_preview" / "ETIKET.PNG", "upper");
        write(root_ / "Sevk 1" / "barkod_preview" / "etiket.docx", "docx");
        write(root_ / "barkod_cikti" / "etiket.png", "other folder");
        fs::create_directory_symlink(root_ / "barkod_cikti", root_ / "Sevk 1" / "link");
        // The link has a picture's name and sits in the preview folder, but its target lies
        // outside, so a check of the written path alone would let it through.
        fs::create_symlink(root_ / "barkod_cikti" / "etiket.png", root_ / "Sevk 1" / "barkod_preview" / "kacak.png");
    }
    // Removes the links themselves without following them.
    void TearDown() override { fs::remove_all(root_); }

    static void write(const fs::path& path, std::string_view text) { std::ofstream(path) << text; }
    std::string url(const fs::path& path) const { return "/" + encode_component(path.string()); }

    fs::path root_;
};

TEST_F(LocalFileScope, ServesOnlyPreviewPictures) {
    const fs::path preview = root_ / "Sevk 1" / "barkod_preview";
    const auto bytes = read_local_file(url(preview / "etiket 1.png"));
    ASSERT_TRUE(bytes.has_value()) << bytes.error();
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "PNG-bytes");
    EXPECT_TRUE(read_local_file(url(preview / "ETIKET.PNG")).has_value());

    // Each entry breaks a different rule: a wrong ending, a wrong folder, a link as file or as
    // folder, climbing out with "..", a missing file, a folder instead of a file, a relative path,
    // a cut-off escape or an encoded NUL. Joining with / leaves ".." in the path, so it reaches
    // the code under test.
    const std::vector<std::string> refused{
        url(preview / "etiket.docx"),
        url(root_ / "barkod_cikti" / "etiket.png"),
        url(preview / "kacak.png"),                                 // a link out of the folder
        url(root_ / "Sevk 1" / "link" / "etiket.png"),
        url(preview / ".." / ".." / "barkod_cikti" / "etiket.png"),
        url(preview / "yok.png"),
        url(preview),
        "/" + encode_component("etiket 1.png"),                    // relative
        "/%2Fetc%2Fpasswd",
        "/%2",
        "/a%00b.png",
    };
    for (const auto& request : refused) {
        EXPECT_FALSE(read_local_file(request).has_value()) << request;
    }
}

TEST_F(LocalFileScope, ResolvesTheCanonicalPath) {
    const fs::path preview = root_ / "Sevk 1" / "barkod_preview";
    const auto path = local_file_in_scope(url(root_ / "Sevk 1" / "." / "barkod_preview" / "etiket 1.png"));
    ASSERT_TRUE(path.has_value());
    // Compared with the canonical form, since the temporary directory may itself be reached
    // through a link; the "." in the request must be gone too.
    EXPECT_EQ(*path, fs::canonical(preview / "etiket 1.png").string());
}

}  // namespace
}  // namespace varduna::shell
