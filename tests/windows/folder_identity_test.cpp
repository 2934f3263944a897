// Folder identity as the Windows file system gives it, and the case-blind full paths where it gives none.
#include "platform/folder_identity.hpp"

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/canonical_path.hpp"
#include "platform/windows_support.hpp"
#include "support/temp_folder.hpp"

namespace varduna::platform {
namespace {

namespace fs = std::filesystem;

// Two spellings of a path and whether they must name the same folder.
struct Case {
    std::string a, b;
    bool same;
};

// The answer must not depend on the argument order, so each pair is asked both ways.
void expect_both_ways(const Case& c) {
    EXPECT_EQ(same_folder(c.a, c.b), c.same) << "'" << c.a << "' and '" << c.b << "'";
    EXPECT_EQ(same_folder(c.b, c.a), c.same) << "'" << c.b << "' and '" << c.a << "'";
}

// Changes only ASCII a to z and leaves the bytes of other UTF-8 letters alone: "Uzun Klasör Adı"
// becomes "UZUN KLASöR ADı".
std::string upper(std::string text) {
    std::ranges::transform(text, text.begin(), [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; });
    return text;
}

// Replaces each backslash, the one after the drive colon included: with a doubled backslash as
// separator, C:\a\b gets two at both places.
std::string with_separators(std::string text, std::string_view separator) {
    std::string out;
    for (char c : text) out += c == '\\' ? std::string(separator) : std::string(1, c);
    return out;
}

// The call returns the length without the NUL, which cuts the buffer to the name. On failure it
// returns 0 and the name is empty; the test below reads an empty path as the current folder, so
// its short-name case would then fail.
std::string short_name(const fs::path& path) {
    std::wstring buffer(32768, L'\0');
    buffer.resize(::GetShortPathNameW(path.c_str(), buffer.data(), static_cast<DWORD>(buffer.size())));
    return narrow(buffer);
}

TEST(WindowsSameFolder, DriveRootsInEveryWriting) {
    for (const Case& c : {Case{"c:\\", "C:\\", true}, Case{"C:/", "C:\\", true}, Case{"c:/", "C:\\.", true},
                          Case{"C:\\", "C:\\windows", false}, Case{"C:\\windows", "C:\\windows\\system32", false}})
        expect_both_ways(c);
}

TEST(WindowsSameFolder, ExistingFoldersByTheirIdentity) {
    const test_support::TempFolder root;
    const fs::path x = root.path() / to_fs_path("Uzun Klasör Adı"), y = root.path() / "diger";
    fs::create_directories(x / "alt");
    fs::create_directories(y);
    const std::string X = to_text(x), Y = to_text(y);
    // Stops unless the temporary path starts with a drive letter, and does so before the current
    // folder is changed.
    ASSERT_EQ(X.substr(1, 2), ":\\") << X;
    const std::string shortened = short_name(x);
    const fs::path before = fs::current_path();
    // The relative and empty spellings below are resolved against the current folder, which
    // belongs to the whole process.
    fs::current_path(root.path());

    const Case cases[] = {
        {X, upper(X), true},
        {X, with_separators(X, "/"), true},
        {X, with_separators(X, "\\\\"), true},
        {X, X + "\\", true},
        {X, X + "\\.", true},
        {X, X + "\\..\\Uzun Klasör Adı", true},
        {X, X + "\\alt\\..", true},
        {X, "Uzun Klasör Adı", true},
        {X, ".\\uzun klasör adı", true},
        {to_text(root.path()), "", true},
        // The short 8.3 name is another text for the same folder, which only the identity shows.
        {X, shortened, true},
        {X, Y, false},
        {X, X + "\\alt", false},
        {X, to_text(root.path()), false},
        {X, "diger", false},
    };
    for (const Case& c : cases) expect_both_ways(c);
    // Must come before root goes out of scope, as Windows does not remove a folder that is a
    // process's current one.
    fs::current_path(before);
}

// A folder that is not there gives no identity: its full path decides, case-blind.
TEST(WindowsSameFolder, MissingFoldersByTheirFullPaths) {
    const test_support::TempFolder root;
    const std::string missing = to_text(root.path() / "Yok");
    // Two missing folders must not count as the same just because neither has an identity, hence
    // the \a and \b pair.
    const Case cases[] = {
        {missing, upper(missing), true},
        {missing, with_separators(missing, "/") + "/", true},
        {missing, with_separators(missing, "\\\\"), true},
        {missing, missing + "\\..\\yok\\.", true},
        {missing + "\\a", missing + "\\b", false},
        {missing, to_text(root.path()), false},
    };
    for (const Case& c : cases) expect_both_ways(c);
}

}  // namespace
}  // namespace varduna::platform
