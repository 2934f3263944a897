#include "platform/folder_identity.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_folder.hpp"
#include "support/working_folder.hpp"

namespace varduna::platform {
namespace {

namespace fs = std::filesystem;
using test_support::TempFolder;
using test_support::WorkingFolder;

std::string doubled_separators(const std::string& path) {
    std::string text;
    for (char c : path) text += c == '/' ? std::string("//") : std::string(1, c);
    return text;
}

// Folders that exist are told apart by the file system, whatever the texts look like.
TEST(SameFolder, ExistingFoldersByTheirIdentity) {
    const TempFolder root;
    const fs::path x = root.path() / "x", y = root.path() / "y";
    fs::create_directories(x / "alt");
    fs::create_directories(y);
    fs::create_directory_symlink(x, root.path() / "x-baglanti");
    fs::create_directory_symlink(y, x / "y-baglanti");
    const std::string X = x.string(), Y = y.string();
    const WorkingFolder working(root.path());

    struct Case {
        std::string a, b;
        bool same;
    };
    const Case cases[] = {
        {X, X, true},
        {X, root / "x-baglanti", true},
        {X, X + "/.", true},
        {X, X + "/../x", true},
        {X, X + "/", true},
        {X, doubled_separators(X), true},
        {X, "/" + X, true},
        {X, "x", true},
        {X, "./x/alt/..", true},
        {root.path().string(), "", true},  // the empty text is the working folder
        {root.path().string(), ".", true},
        // The link's ".." is the folder above where the link leads, not the folder holding the link.
        {Y, X + "/y-baglanti/../y", true},
        {X, Y, false},
        {X, X + "/alt", false},
        {X, root.path().string(), false},
        {X, "y", false},
        {X, "", false},
        {X, X + "/y-baglanti", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(same_folder(c.a, c.b), c.same) << "'" << c.a << "' and '" << c.b << "'";
        EXPECT_EQ(same_folder(c.b, c.a), c.same) << "'" << c.b << "' and '" << c.a << "'";
    }
}

// Where a folder gives no identity (it does not exist), the normalised full paths decide.
TEST(SameFolder, MissingFoldersByTheirFullPaths) {
    const TempFolder root;
    const std::string missing = root / "yok";
    const WorkingFolder working(root.path());
    struct Case {
        std::string a, b;
        bool same;
    };
    const Case cases[] = {
        {missing, missing + "/.", true},
        {missing, missing + "/../yok/", true},
        {missing, doubled_separators(missing), true},
        {missing, "yok", true},
        {missing, missing + "/a", false},
        {missing + "/a", missing + "/b", false},
        {missing, root.path().string(), false},  // one exists, the other does not
        {missing, "YOK", false},                 // letter case counts here
        {std::string("yok\0a", 5), std::string("yok\0b", 5), false},
        {missing + "/\xff", missing + "/\xfe", false},  // names that are no UTF-8 stay apart
    };
    for (const Case& c : cases) {
        EXPECT_EQ(same_folder(c.a, c.b), c.same) << "'" << c.a << "' and '" << c.b << "'";
        EXPECT_EQ(same_folder(c.b, c.a), c.same) << "'" << c.b << "' and '" << c.a << "'";
    }
}

}  // namespace
}  // namespace varduna::platform
