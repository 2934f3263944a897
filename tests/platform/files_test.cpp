/*
 * Checks the basic file functions against real files: existence, reading, writing, removing,
 * creating folders and listing. The fixture makes a fresh folder for each test, and at() turns a
 * name into a full path inside it. The questions about existence answer false on failure, while
 * the other functions return a result that carries the system's error text.
 */
#include "platform/files.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <unistd.h>

namespace fs = std::filesystem;

namespace varduna::platform {
namespace {

// Each test gets a folder of its own, removed at the end.
class Files : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        // The process id and a random number keep test runs at the same time out of each other's
        // folders.
        root_ = fs::temp_directory_path() / ("varduna_files_" + std::to_string(::getpid()) + "_" + std::to_string(random()));
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    std::string at(std::string_view name) const { return (root_ / name).string(); }

    fs::path root_;
};

TEST_F(Files, ExistenceFollowsLinksAndTreatsFailuresAsMissing) {
    ASSERT_TRUE(write_text_file(at("a.xlsx"), "x"));
    fs::create_directory(at("klasör"));
    fs::create_symlink(at("a.xlsx"), at("link"));
    fs::create_symlink(at("yok"), at("broken"));
    struct Case {
        std::string path;
        bool exists, folder, file;
    };
    // "broken" is a link that exists but leads nowhere, so it counts as missing. "a.xlsx/alt" uses
    // a file as a folder, and that error reads as false too. In the last row the part before the
    // NUL names an existing file, so cutting the path there would wrongly give true.
    const Case cases[] = {
        {at("a.xlsx"), true, false, true},
        {at("klasör"), true, true, false},
        {at("link"), true, false, true},
        {at("broken"), false, false, false},
        {at("yok.xlsx"), false, false, false},
        {"", false, false, false},
        {at("a.xlsx") + "/alt", false, false, false},
        {at("a.xlsx") + std::string(1, '\0') + "x", false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(path_exists(c.path), c.exists) << c.path;
        EXPECT_EQ(is_folder(c.path), c.folder) << c.path;
        EXPECT_EQ(is_regular_file(c.path), c.file) << c.path;
    }
}

TEST_F(Files, WriteReadAndRemoveRoundTrip) {
    const std::vector<std::uint8_t> bytes = {0, 1, 2, 0xFF, 'P', 'K'};
    const std::string path = at("veri.bin");
    ASSERT_TRUE(write_file(path, bytes));
    EXPECT_EQ(read_file(path), bytes);

    ASSERT_TRUE(write_text_file(path, "kısa"));  // truncates the longer content
    auto text = read_file(path);
    ASSERT_TRUE(text);
    EXPECT_EQ(std::string(text->begin(), text->end()), "kısa");

    std::vector<std::uint8_t> large(300'000);
    // The product is cut to one byte, so i = 37 gives 259 - 256 = 3. All 256 byte values occur,
    // and a lost or shifted piece would change the content.
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<std::uint8_t>(i * 7);
    ASSERT_TRUE(write_file(path, large));
    EXPECT_EQ(read_file(path), large);

    // An empty file reads as an empty vector, which is a success and not a failure.
    ASSERT_TRUE(write_file(at("bos"), {}));
    EXPECT_EQ(read_file(at("bos")), std::vector<std::uint8_t>{});

    ASSERT_TRUE(remove_file(path));
    EXPECT_FALSE(path_exists(path));
}

TEST_F(Files, FailuresCarryTheSystemsText) {
    fs::create_directory(at("klasor"));
    // The expected text is taken from the standard library, so the test does not depend on one
    // system's wording.
    const std::string missing = std::make_error_code(std::errc::no_such_file_or_directory).message();
    EXPECT_EQ(read_file(at("yok")).error(), missing);
    EXPECT_EQ(remove_file(at("yok")).error(), missing);
    EXPECT_EQ(write_text_file(at("yok/alt.txt"), "x").error(), missing);
    EXPECT_EQ(list_folder(at("yok")).error(), missing);
    EXPECT_FALSE(read_file(at("klasor")));
    EXPECT_FALSE(write_text_file(at("klasor"), "x"));
    // The folder is empty, and std::filesystem::remove would delete it; remove_file must refuse
    // and leave it standing.
    EXPECT_FALSE(remove_file(at("klasor")));
    EXPECT_TRUE(is_folder(at("klasor")));
    EXPECT_FALSE(read_file(at("a") + std::string(1, '\0')));
}

TEST_F(Files, CreateFoldersMakesParentsAndAcceptsExistingFolders) {
    const std::string deep = at("Varduna/ÜRETİM/geçmiş");
    ASSERT_TRUE(create_folders(deep));
    EXPECT_TRUE(is_folder(deep));
    EXPECT_TRUE(create_folders(deep));  // already there: no error
    ASSERT_TRUE(write_text_file(at("dosya"), "x"));
    // Something already at the name is accepted if it is a folder; a file there is a failure, both
    // as the last part and as a parent.
    EXPECT_FALSE(create_folders(at("dosya")));
    EXPECT_FALSE(create_folders(at("dosya/alt")));
}

// The order compares bytes, not letters or numbers: "B" (0x42) comes before "a" (0x61), "a_10"
// before "a_2" because "1" is less than "2", and "ç" last because its first UTF-8 byte is 0xC3.
TEST_F(Files, ListFolderSortsByNameBytes) {
    for (const char* name : {"b_2.docx", "B_1.docx", "a_10.docx", "a_2.docx", "ç.docx"}) ASSERT_TRUE(write_text_file(at(name), ""));
    fs::create_directory(at("alt"));
    auto entries = list_folder(root_.string());
    ASSERT_TRUE(entries);
    std::vector<std::string> names;
    for (const FolderEntry& entry : *entries) {
        names.push_back(entry.name);
        EXPECT_EQ(entry.path, at(entry.name));
        EXPECT_EQ(entry.is_folder, entry.name == "alt") << entry.name;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"B_1.docx", "a_10.docx", "a_2.docx", "alt", "b_2.docx", "ç.docx"}));

    // A separator at the end of the folder is not doubled in the paths of the entries.
    auto with_separator = list_folder(root_.string() + "/");
    ASSERT_TRUE(with_separator);
    EXPECT_EQ(with_separator->front().path, root_.string() + "/B_1.docx");
}

}  // namespace
}  // namespace varduna::platform
