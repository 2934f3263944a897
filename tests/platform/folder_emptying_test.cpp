#include "platform/folder_emptying.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "support/temp_folder.hpp"

namespace varduna::platform {
namespace {

namespace fs = std::filesystem;
using test_support::TempFolder;

void write(const fs::path& file, std::uintmax_t bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << std::string(bytes, 'x');
}

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

std::uintmax_t allocated(const fs::path& file) {
    struct stat status {};
    return ::stat(file.c_str(), &status) == 0 ? std::uintmax_t(status.st_blocks) * 512 : 0;
}

TEST(EmptyFolder, RemovesEverythingInsideButFollowsNoLinkThere) {
    TempFolder temp;
    const fs::path folder = temp.path() / "hedef", elsewhere = temp.path() / "baska";
    write(elsewhere / "a" / "sakla.docx", 10);
    write(folder / "K1_1_1.docx", 10);
    write(folder / "eski" / "derin" / "K2_1_1.docx", 10);
    fs::create_directory_symlink(elsewhere, folder / "eski" / "baska");
    fs::create_symlink(elsewhere / "a" / "sakla.docx", folder / "kisayol.docx");
    fs::create_symlink(temp.path() / "yok", folder / "kirik");
    fs::create_directory_symlink(folder, temp.path() / "cikti");

    for (const fs::path& named : {temp.path() / "cikti", folder}) {
        ASSERT_TRUE(empty_folder(named.string())) << named;
        EXPECT_TRUE(fs::is_symlink(temp.path() / "cikti"));
        EXPECT_TRUE(names_in(folder).empty()) << named;
        EXPECT_EQ(names_in(elsewhere / "a"), std::set<std::string>{"sakla.docx"}) << named;
    }
}

TEST(EmptyFolder, FailuresGiveTheSystemsText) {
    TempFolder temp;
    write(temp.path() / "dosya.txt", 10);
    EXPECT_EQ(empty_folder((temp.path() / "yok").string()).error(), "No such file or directory");
    EXPECT_EQ(empty_folder((temp.path() / "dosya.txt").string()).error(), "Not a directory");
    EXPECT_EQ(empty_folder(temp.path().string() + std::string(1, '\0') + "x").error(), "Invalid argument");
    EXPECT_TRUE(fs::exists(temp.path() / "dosya.txt"));
}

TEST(BytesFreedByEmptying, AllocatedBytesOfEveryFileThatGoesWhole) {
    TempFolder temp;
    const fs::path folder = temp.path() / "hedef";
    write(folder / "dolu.docx", 1 << 20);
    write(folder / "eski" / "kucuk.docx", 10);
    { std::ofstream(folder / "seyrek.docx"); }
    fs::resize_file(folder / "seyrek.docx", std::uintmax_t(1) << 30);
    write(folder / "iki_ad.docx", 1 << 20);
    fs::create_hard_link(folder / "iki_ad.docx", folder / "eski" / "iki_ad.docx");
    write(folder / "disarida_da.docx", 1 << 20);
    fs::create_hard_link(folder / "disarida_da.docx", temp.path() / "disarida_da.docx");
    write(temp.path() / "baska" / "buyuk.docx", 1 << 20);
    fs::create_symlink(temp.path() / "baska" / "buyuk.docx", folder / "kisayol.docx");
    fs::create_directory_symlink(temp.path() / "baska", folder / "baska");
    fs::create_directory_symlink(folder, temp.path() / "cikti");

    // The full file, the small one, the written blocks of the sparse one, and the file with both its
    // names inside once; nothing of a file with a name outside, nor of what links lead to.
    const std::uintmax_t expected = allocated(folder / "dolu.docx") + allocated(folder / "eski" / "kucuk.docx") +
                                    allocated(folder / "seyrek.docx") + allocated(folder / "iki_ad.docx");
    EXPECT_LT(allocated(folder / "seyrek.docx"), std::uintmax_t(1) << 20);
    EXPECT_EQ(bytes_freed_by_emptying(folder.string()), expected);
    EXPECT_EQ(bytes_freed_by_emptying((temp.path() / "cikti").string()), expected);
    EXPECT_EQ(bytes_freed_by_emptying((temp.path() / "yok").string()), 0u);
}

}  // namespace
}  // namespace varduna::platform
