/*
 * Checks the functions that create a file without ever replacing what stands at its name.
 * write_new_file and move_without_replace answer Claim::ours or Claim::taken, and keep errors for
 * real failures such as a missing folder. publish_new_file asks a PathSequence for one name after
 * another, by attempt number from 0, until one is free, the sequence ends or another failure stops
 * it. The fixture puts a file, a folder and a dangling link at three names, and the tests check
 * afterwards that these are unchanged.
 */
#include "platform/exclusive_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/files.hpp"
#include "support/temp_folder.hpp"

namespace fs = std::filesystem;

namespace varduna::platform {
namespace {

using test_support::TempFolder;

// A zero byte and 0xFF are included so that handling the content as text would show.
const std::vector<std::uint8_t> workbook_bytes = {'P', 'K', 3, 4, 0, 0xFF, 'x'};

// Whole listings are compared, so a leftover temporary file shows up whatever it is called.
std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// A folder with a file, a sub-folder and a link that leads nowhere, each standing at a name.
class ExclusiveFile : public ::testing::Test {
protected:
    // The link is the hard case. A check that follows links would call "bag.xlsx" free, and an
    // ordinary open for writing would then create "hedef/yok.xlsx" through it.
    void SetUp() override {
        ASSERT_TRUE(write_text_file(folder / "dosya.xlsx", "eski"));
        fs::create_directory(folder.path() / "klasor.xlsx");
        fs::create_directory(folder.path() / "hedef");
        fs::create_symlink(folder.path() / "hedef" / "yok.xlsx", folder.path() / "bag.xlsx");
    }
    // Nothing was changed at the names that were taken, and nothing written through the link.
    void expect_taken_names_untouched() {
        EXPECT_EQ(read_file(folder / "dosya.xlsx"), std::vector<std::uint8_t>({'e', 's', 'k', 'i'}));
        EXPECT_TRUE(fs::is_directory(folder.path() / "klasor.xlsx"));
        EXPECT_TRUE(fs::is_symlink(folder.path() / "bag.xlsx"));
        EXPECT_TRUE(fs::is_empty(folder.path() / "hedef"));
    }

    TempFolder folder;
};

TEST_F(ExclusiveFile, WriteNewFileClaimsOnlyAFreeName) {
    for (const char* taken : {"dosya.xlsx", "klasor.xlsx", "bag.xlsx"})
        EXPECT_EQ(write_new_file(folder / taken, workbook_bytes), Claim::taken) << taken;
    expect_taken_names_untouched();

    EXPECT_EQ(write_new_file(folder / "yeni.xlsx", workbook_bytes), Claim::ours);
    EXPECT_EQ(read_file(folder / "yeni.xlsx"), workbook_bytes);
    // Empty content still claims the name and leaves a file of 0 bytes.
    EXPECT_EQ(write_new_file(folder / "bos.xlsx", {}), Claim::ours);
    EXPECT_EQ(fs::file_size(folder.path() / "bos.xlsx"), 0u);

    // A missing parent folder, a file used as a folder and a NUL inside the name are errors, not
    // taken names.
    for (const std::string& bad : {folder / "yok/yeni.xlsx", folder / "dosya.xlsx/alt.xlsx",
                                   folder / "a" + std::string(1, '\0') + "b.xlsx"}) {
        const auto result = write_new_file(bad, workbook_bytes);
        ASSERT_FALSE(result.has_value()) << bad;
        EXPECT_FALSE(result.error().empty());
    }
    // Had the path been cut at the NUL, a file called "a" would stand here.
    EXPECT_FALSE(fs::exists(folder.path() / "a"));
}

TEST_F(ExclusiveFile, MoveWithoutReplaceLeavesTakenNamesAlone) {
    // The same source is used for the three refused moves and then for the one that succeeds, so a
    // refusal must leave it in place with its content.
    const std::string source = folder / "kaynak";
    ASSERT_TRUE(write_file(source, workbook_bytes));
    for (const char* taken : {"dosya.xlsx", "klasor.xlsx", "bag.xlsx"})
        EXPECT_EQ(move_without_replace(source, folder / taken), Claim::taken) << taken;
    expect_taken_names_untouched();
    EXPECT_EQ(read_file(source), workbook_bytes);

    EXPECT_EQ(move_without_replace(source, folder / "yeni.xlsx"), Claim::ours);
    EXPECT_FALSE(fs::exists(source));
    EXPECT_EQ(read_file(folder / "yeni.xlsx"), workbook_bytes);

    // The source went away with the move above, so this fails for lack of a source although the
    // target name is free.
    const auto missing = move_without_replace(source, folder / "baska.xlsx");
    ASSERT_FALSE(missing.has_value());
    EXPECT_FALSE(missing.error().empty());
}

TEST_F(ExclusiveFile, PublishTakesTheFirstFreeNameOfTheSequence) {
    // The names are fixed while the folder fills up. The first publish is refused at attempts 0 to
    // 2 and takes "serbest.xlsx" at 3; the second takes "sonraki.xlsx" at 4; the third finds all
    // five taken and gets nullopt at 5, which ends the search.
    const PathSequence names = [&](std::size_t attempt) -> std::optional<std::string> {
        const char* sequence[] = {"dosya.xlsx", "klasor.xlsx", "bag.xlsx", "serbest.xlsx", "sonraki.xlsx"};
        if (attempt >= std::size(sequence)) return std::nullopt;
        return folder / sequence[attempt];
    };
    EXPECT_EQ(publish_new_file(workbook_bytes, names), folder / "serbest.xlsx");
    EXPECT_EQ(publish_new_file(workbook_bytes, names), folder / "sonraki.xlsx");
    expect_taken_names_untouched();
    EXPECT_EQ(read_file(folder / "serbest.xlsx"), workbook_bytes);
    EXPECT_EQ(read_file(folder / "sonraki.xlsx"), workbook_bytes);

    // Every name taken: the failure names the last one, and no temporary file stays behind.
    const auto full = publish_new_file(workbook_bytes, names);
    ASSERT_FALSE(full.has_value());
    EXPECT_EQ(full.error().path, folder / "sonraki.xlsx");
    EXPECT_EQ(full.error().detail, std::make_error_code(std::errc::file_exists).message());
    EXPECT_EQ(names_in(folder.path()), (std::set<std::string>{"bag.xlsx", "dosya.xlsx", "hedef", "klasor.xlsx",
                                                              "serbest.xlsx", "sonraki.xlsx"}));
    EXPECT_EQ(read_file(folder / "sonraki.xlsx"), workbook_bytes);

    // A bare name publishes into the working folder.
    const fs::path before = fs::current_path();
    // The working folder belongs to the whole process, so it is set back before the results are
    // checked. The returned path is the bare name as given, not an absolute one.
    fs::current_path(folder.path() / "hedef");
    const auto bare = publish_new_file(workbook_bytes, single_path("tek.xlsx"));
    fs::current_path(before);
    EXPECT_EQ(bare, "tek.xlsx");
    EXPECT_EQ(names_in(folder.path() / "hedef"), (std::set<std::string>{"tek.xlsx"}));
}

TEST_F(ExclusiveFile, FailedPublishLeavesNoTemporaryFile) {
    // The temporary file cannot be made: the failure names the first path.
    const auto no_folder = publish_new_file(workbook_bytes, single_path(folder / "yok/a.xlsx"));
    ASSERT_FALSE(no_folder.has_value());
    EXPECT_EQ(no_folder.error().path, folder / "yok/a.xlsx");
    EXPECT_FALSE(no_folder.error().detail.empty());

    // The move fails for another reason than a taken name: the name is too long for the system.
    const std::string too_long = folder / (std::string(300, 'u') + ".xlsx");
    // This sequence never ends: from attempt 1 on it gives the same path. Publishing must stop at
    // the first failure that is not a taken name, or it would not return. The error names the path
    // that failed, not the first one tried.
    const auto refused = publish_new_file(workbook_bytes, [&](std::size_t attempt) -> std::optional<std::string> {
        if (attempt == 0) return folder / "dosya.xlsx";
        return too_long;
    });
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().path, too_long);
    EXPECT_FALSE(refused.error().detail.empty());

    EXPECT_EQ(names_in(folder.path()), (std::set<std::string>{"bag.xlsx", "dosya.xlsx", "hedef", "klasor.xlsx"}));
    expect_taken_names_untouched();
}

}  // namespace
}  // namespace varduna::platform
