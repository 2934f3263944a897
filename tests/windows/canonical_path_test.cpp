// Canonical paths as the Windows file system resolves them, in every form a path can take there.
#include "platform/canonical_path.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "windows/stand_in_powershell.hpp"

namespace varduna::platform {
namespace {

namespace fs = std::filesystem;

// Takes its own copy, so the caller's path stays as it was for further cases.
std::string forward_slashes(std::string path) {
    std::ranges::replace(path, '\\', '/');
    return path;
}

TEST(WindowsCanonicalPath, ScriptsGetThePlainFullPath) {
    const test_support::TempFolder folder;
    const fs::path file = folder.path() / to_fs_path("it's here") / to_fs_path("Çizelge 1.docx");
    test::write_text(file);
    const std::string plain = to_text(file);
    // Stops the test unless the path starts with a drive letter: the cases below put the verbatim
    // prefix straight in front of it, a form that does not fit a network path.
    ASSERT_EQ(plain.substr(1, 2), ":\\") << plain;
    const std::string parent = to_text(folder.path());

    // A relative path is taken from the current folder.
    const fs::path own_folder = fs::current_path();
    // The current folder belongs to the whole process. It is restored right after the call and
    // before the check, so other tests do not run from the temporary folder.
    fs::current_path(folder.path());
    const std::string from_relative = script_path("it's here\\Çizelge 1.docx");
    fs::current_path(own_folder);
    EXPECT_EQ(from_relative, plain);

    const struct {
        std::string path;
        std::string expected;
    } cases[] = {
        {plain, plain},
        {forward_slashes(plain), plain},
        {parent + "\\.\\it's here\\..\\it's here\\Çizelge 1.docx", plain},
        {"\\\\?\\" + plain, plain},
        {"\\\\?\\\\\\?\\" + plain, plain},
        // What cannot be resolved passes unchanged, only without its verbatim prefix.
        {plain + ".yok", plain + ".yok"},
        {"\\\\?\\C:\\yok\\a.docx", "C:\\yok\\a.docx"},
        {"\\\\?\\UNC\\server\\share\\yok.docx", "\\\\server\\share\\yok.docx"},
    };
    // Expected results use backslashes and have no dot segments, and even a doubled verbatim
    // prefix is removed completely.
    for (const auto& c : cases) EXPECT_EQ(script_path(c.path), c.expected) << c.path;
}

TEST(WindowsCanonicalPath, NetworkPathsKeepTheirPlainForm) {
    const auto share = test::unc_share();
    // Without a share there is nothing to test against, so the test is reported as skipped, not as
    // passed.
    if (!share) GTEST_SKIP() << "no UNC share given (VARDUNA_TEST_UNC_SHARE)";
    const test::ScopedFolder folder(to_fs_path(*share));
    const fs::path file = folder.path() / to_fs_path("it's Çizelge.docx");
    test::write_text(file);
    const std::string plain = to_text(file);
    ASSERT_TRUE(plain.starts_with("\\\\")) << plain;
    // Cutting the two leading backslashes turns \\server\share into \\?\UNC\server\share. The
    // assertion above makes sure they are there to cut.
    for (const std::string& path : {plain, "\\\\?\\UNC\\" + plain.substr(2)}) {
        EXPECT_EQ(script_path(path), plain) << path;
    }
}

}  // namespace
}  // namespace varduna::platform
