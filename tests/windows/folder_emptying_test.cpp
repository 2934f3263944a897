// Emptying a folder on the Windows file system: the folder stays as it is (the same file index), its
// entries go, read-only ones too, a file in use stops it by name, what goes frees each file's
// clusters once, and nothing of a file that is still open, and a file is known to go by its identity
// whatever it is named.
#include "platform/folder_emptying.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "platform/canonical_path.hpp"
#include "platform/windows_support.hpp"
#include "support/temp_folder.hpp"
#include "windows/stand_in_powershell.hpp"

namespace varduna::platform {
namespace {

namespace fs = std::filesystem;

// Makes the parent folders as needed. The stream is a temporary, closed at the end of the
// statement, so no handle of the test's own stays open to count as a file in use.
void write(const fs::path& file, std::size_t bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << std::string(bytes, 'x');
}

// Opening a folder with CreateFileW needs FILE_FLAG_BACKUP_SEMANTICS; without it the call fails
// for anything but a file. Sharing everything keeps this handle out of the way of others. Gives
// nothing when the path cannot be opened.
std::optional<BY_HANDLE_FILE_INFORMATION> information(const fs::path& path) {
    const Handle handle(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (handle.get() == nullptr || !::GetFileInformationByHandle(handle.get(), &info)) return std::nullopt;
    return info;
}

// The space a file takes on the disk, which is counted in clusters and differs from its length. It
// is asked of the system because it depends on the volume. Zero when the file cannot be opened or
// asked.
std::uintmax_t allocated(const fs::path& file) {
    const Handle handle(::CreateFileW(file.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                      nullptr));
    FILE_STANDARD_INFO standard{};
    if (handle.get() == nullptr ||
        !::GetFileInformationByHandleEx(handle.get(), FileStandardInfo, &standard, sizeof standard))
        return 0;
    return static_cast<std::uintmax_t>(standard.AllocationSize.QuadPart);
}

TEST(WindowsFolderEmptying, EntriesGoAndTheFolderStays) {
    const test_support::TempFolder temp;
    const fs::path folder = temp.path() / to_fs_path("Barkod Çıktı");
    write(folder / "K1_1_1.docx", 10);
    write(folder / to_fs_path("eski") / to_fs_path("ığüşöç") / "K2_1_1.docx", 10);
    write(folder / "salt_okunur.docx", 10);
    // Windows refuses to delete a file with this attribute, so emptying has to deal with it first.
    ASSERT_TRUE(::SetFileAttributesW((folder / "salt_okunur.docx").c_str(), FILE_ATTRIBUTE_READONLY));
    // Taken before the emptying, to be compared with the index afterwards. The handle is closed
    // again on return and does not hold the folder.
    const auto before = information(folder);
    ASSERT_TRUE(before.has_value());

    const auto emptied = empty_folder(to_text(folder));
    ASSERT_TRUE(emptied.has_value()) << emptied.error().detail;
    EXPECT_TRUE(fs::is_empty(folder));
    const auto after = information(folder);
    ASSERT_TRUE(after.has_value()) << "the folder went";
    // The index is a 64-bit number in two halves, and both have to match. A folder deleted and
    // made again under the same name would pass the emptiness check above but not this one.
    EXPECT_EQ(std::tie(after->nFileIndexHigh, after->nFileIndexLow),
              std::tie(before->nFileIndexHigh, before->nFileIndexLow))
        << "the folder was made anew";

    const auto missing = empty_folder(to_text(temp.path() / "yok"));
    ASSERT_FALSE(missing.has_value());
    // Error 2 is the system's \"file not found\": a folder that is not there is a failure and does
    // not pass for an empty one.
    EXPECT_TRUE(missing.error().detail.ends_with("(os error 2)")) << missing.error().detail;
    // Windows path calls stop at a null character, so this path would be read as the folder
    // itself. It has to be refused instead of cut short. The null is built as a string of one
    // character because a literal would end at it.
    EXPECT_FALSE(empty_folder(to_text(folder) + std::string(1, '\0') + "x").has_value());
}

TEST(WindowsFolderEmptying, FreedBytesCountEachFileOnceWhenAllItsNamesGo) {
    const test_support::TempFolder temp;
    const fs::path folder = temp.path() / "cikti";
    write(folder / "dolu.docx", 1 << 20);
    write(folder / "eski" / "kucuk.docx", 10);
    write(folder / "iki_ad.docx", 1 << 20);
    // Both names of this file lie inside the folder, so emptying it removes the last one and frees
    // the data, which has to be counted once and not per name.
    ASSERT_TRUE(
        ::CreateHardLinkW((folder / "eski" / "iki_ad.docx").c_str(), (folder / "iki_ad.docx").c_str(), nullptr));
    write(folder / "disarida_da.docx", 1 << 20);
    // The second name lies outside the folder and keeps the data alive, so this file adds nothing
    // to the expected sum.
    ASSERT_TRUE(::CreateHardLinkW((temp.path() / "disarida_da.docx").c_str(), (folder / "disarida_da.docx").c_str(),
                                  nullptr));

    // Measured before the call under test: the large file, the small one in the subfolder and the
    // twice-named one, counted once.
    const std::uintmax_t expected =
        allocated(folder / "dolu.docx") + allocated(folder / "eski" / "kucuk.docx") + allocated(folder / "iki_ad.docx");
    // Guards the sum itself: allocated gives zero on failure, and with zeros throughout the next
    // check could pass without proving anything.
    EXPECT_GE(allocated(folder / "dolu.docx"), std::uintmax_t{1} << 20);
    EXPECT_EQ(bytes_freed_by_emptying(to_text(folder)), expected);
    // A missing folder gives zero here, unlike empty_folder, which reports it as an error.
    EXPECT_EQ(bytes_freed_by_emptying(to_text(temp.path() / "yok")), 0u);
}

// Opens a file as programs commonly do: reading, and sharing reading and writing but not its removal.
Handle open_in_use(const fs::path& file, DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE) {
    return Handle(::CreateFileW(file.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr));
}

TEST(WindowsFolderEmptying, AFileInUseStopsItByName) {
    const test_support::TempFolder temp;
    const fs::path folder = temp.path() / "cikti", used = folder / "eski" / to_fs_path("açık.docx");
    write(folder / "K1_1_1.docx", 10);
    write(used, 10);
    // The handle has to stay in scope until the last check, as closing it would let the file be
    // deleted.
    const Handle held = open_in_use(used);
    ASSERT_NE(held.get(), nullptr);

    const auto emptied = empty_folder(to_text(folder));
    ASSERT_FALSE(emptied.has_value());
    // The error names the file in use, deep in a subfolder, and not the folder that was to be
    // emptied. What became of K1_1_1.docx is not checked, since that depends on the order in which
    // the entries are visited.
    EXPECT_EQ(emptied.error().path, to_text(used));
    EXPECT_EQ(emptied.error().detail, error_text(ERROR_SHARING_VIOLATION));
    EXPECT_TRUE(fs::exists(used));
}

TEST(WindowsFolderEmptying, AFileThatIsStillOpenFreesNothing) {
    // Open in any way that touches its data, even sharing its removal, a file keeps its clusters.
    const struct {
        std::string label;
        DWORD share;
    } cases[] = {
        {"shared for reading and writing", FILE_SHARE_READ | FILE_SHARE_WRITE},
        {"shared for everything, removal too", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
    };
    for (const auto& c : cases) {
        // Each way of sharing gets a new folder, so no handle or file of the other case plays a
        // part.
        const test_support::TempFolder temp;
        const fs::path folder = temp.path() / "cikti";
        write(folder / "kapali.docx", 1 << 20);
        write(folder / "eski" / "acik.docx", 1 << 20);
        const std::uintmax_t closed = allocated(folder / "kapali.docx");
        const std::uintmax_t all = closed + allocated(folder / "eski" / "acik.docx");
        {
            // The inner block sets how long the file is open: the first count is made while the
            // handle lives, the second after it has closed.
            const Handle held = open_in_use(folder / "eski" / "acik.docx", c.share);
            ASSERT_NE(held.get(), nullptr) << c.label;
            EXPECT_EQ(bytes_freed_by_emptying(to_text(folder)), closed) << c.label;
        }
        // Now both files count, so the difference came from the open handle alone. It also shows
        // that the call just measures, as both files are still there.
        EXPECT_EQ(bytes_freed_by_emptying(to_text(folder)), all) << c.label;
    }
}

TEST(WindowsFolderEmptying, AFileGoesWhenOneOfItsNamesIsInside) {
    const test_support::TempFolder temp;
    const fs::path folder = temp.path() / "cikti";
    write(folder / "K1_1_1.docx", 10);
    write(folder / "eski" / "sevk.xlsx", 10);
    // The same name and the same length as the file in eski, yet a file of its own: comparing
    // names or sizes would take one for the other.
    write(temp.path() / "sevk.xlsx", 10);
    write(temp.path() / "iki_ad.xlsx", 10);
    // Gives the outside file a second name inside the folder. The path asked about below is the
    // outside one, so the answer has to come from the file's identity and not from where its path
    // lies.
    ASSERT_TRUE(
        ::CreateHardLinkW((folder / "eski" / "iki_ad.xlsx").c_str(), (temp.path() / "iki_ad.xlsx").c_str(), nullptr));
    const struct {
        std::string label;
        fs::path folder, file;
        bool removed;
    } cases[] = {
        {"the file inside", folder, folder / "eski" / "sevk.xlsx", true},
        {"the file named outside, with a second name inside", folder, temp.path() / "iki_ad.xlsx", true},
        {"a file of the same name beside the folder", folder, temp.path() / "sevk.xlsx", false},
        {"a file that is not there", folder, folder / "yok.xlsx", false},
        {"a folder that is not there", temp.path() / "yok", folder / "eski" / "sevk.xlsx", false},
    };
    // The question removes nothing, so all the rows can share one set of files. A missing file or
    // folder gives false, not an error.
    for (const auto& c : cases)
        EXPECT_EQ(emptying_would_remove(to_text(c.folder), to_text(c.file)), c.removed) << c.label;
}

// The local path of the folder the test step's share stands for: Wine keeps it in its prefix, under
// dosdevices\unc, and its Z: drive reaches the whole Unix file system. None outside such a prefix.
std::optional<fs::path> local_folder_of(const std::string& share) {
    // Without the Wine variable, or for a share not written as a UNC path, there is no local path
    // to work out and the test using it is skipped.
    const auto prefix = test::variable("WINEPREFIX");
    if (!prefix || !share.starts_with("\\\\")) return std::nullopt;
    // Dropping the two leading backslashes leaves the server and share names: \\\\sunucu\\pay
    // becomes Z:, the prefix, then /dosdevices/unc/sunucu\\pay, and the next line turns every
    // slash into a backslash.
    std::string local = "Z:" + *prefix + "/dosdevices/unc/" + share.substr(2);
    std::ranges::replace(local, '/', '\\');
    // The path is put together by rule, so it is used only if a folder really stands there.
    if (!fs::is_directory(to_fs_path(local))) return std::nullopt;
    return to_fs_path(local);
}

TEST(WindowsFolderEmptying, AFileReachedThroughAShareIsKnownByItsIdentity) {
    // A share and a local path name one folder; each side names the folder or the file.
    const auto share = test::unc_share();
    if (!share) GTEST_SKIP() << "no UNC share given (VARDUNA_TEST_UNC_SHARE)";
    const auto local_share = local_folder_of(*share);
    if (!local_share) GTEST_SKIP() << "the share's folder has no local path here (it is known in a Wine prefix)";
    const test::ScopedFolder shared(to_fs_path(*share));
    // The scoped folder was made through the share, and its last name added to the share's local
    // path gives the same folder by the other route.
    const fs::path local = *local_share / shared.path().filename();
    write(shared.path() / "alt" / "sevk.xlsx", 10);
    write(shared.path() / "baska" / "sevk.xlsx", 10);
    // Shows that both routes lead to one folder before anything is asked. Otherwise the rows that
    // expect false could pass merely because the local path leads nowhere.
    ASSERT_TRUE(fs::exists(local / "alt" / "sevk.xlsx")) << to_text(local);
    const struct {
        std::string label;
        fs::path folder, file;
        bool removed;
    } cases[] = {
        {"the folder by its local path, the file through the share", local, shared.path() / "alt" / "sevk.xlsx", true},
        {"the folder through the share, the file by its local path", shared.path(), local / "alt" / "sevk.xlsx", true},
        {"a file of the same name beside, through the share", local / "alt", shared.path() / "baska" / "sevk.xlsx",
         false},
    };
    // In the first two rows folder and file are named by different routes, so their paths have no
    // common beginning and a comparison of text would answer false. The third row asks across the
    // routes too, but about another file named sevk.xlsx.
    for (const auto& c : cases)
        EXPECT_EQ(emptying_would_remove(to_text(c.folder), to_text(c.file)), c.removed) << c.label;
}

}  // namespace
}  // namespace varduna::platform
