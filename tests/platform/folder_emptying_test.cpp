/*
 * Checks against real files, links and mounts how a folder is emptied, how many bytes that would
 * free, and whether a given file would go with it. Each test, or each turn of its loop, builds a
 * tree in its own TempFolder, mostly with write(), calls the function, and compares the answer
 * with the disk as names_in(), allocated() and std::filesystem show it. The expectations share one
 * walk: links inside are not followed, and a mount inside is not entered. Cases that need rights
 * the process lacks are skipped with the reason, while the others still count.
 */
#include "platform/folder_emptying.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <optional>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "support/immutable_file.hpp"
#include "support/temp_folder.hpp"

namespace varduna::platform {
namespace {

namespace fs = std::filesystem;
using test_support::TempFolder;

// The stream is a temporary, so the file is flushed and closed when the statement ends. The tests
// that compare block counts or look for open files depend on that.
void write(const fs::path& file, std::uintmax_t bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << std::string(bytes, 'x');
}

// Lists one level and does not descend. The set makes comparisons independent of the order in
// which the directory gives its entries.
std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// st_blocks counts units of 512 bytes whatever block size the file system uses, so this is the
// space taken on disk and not the length. stat follows links, and a file it cannot reach counts as
// 0.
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
    // A dangling link: a check that follows it finds nothing there, yet the entry itself must go
    // for the folder to end up empty.
    fs::create_symlink(temp.path() / "yok", folder / "kirik");
    fs::create_directory_symlink(folder, temp.path() / "cikti");

    // The first turn goes through the link and does the real work; the second names the folder
    // directly when it is already empty, which must succeed as well.
    for (const fs::path& named : {temp.path() / "cikti", folder}) {
        ASSERT_TRUE(empty_folder(named.string())) << named;
        EXPECT_TRUE(fs::is_symlink(temp.path() / "cikti"));
        // names_in() throws if the folder is gone, so this also shows that the folder itself
        // outlives its contents.
        EXPECT_TRUE(names_in(folder).empty()) << named;
        EXPECT_EQ(names_in(elsewhere / "a"), std::set<std::string>{"sakla.docx"}) << named;
    }
}

TEST(EmptyFolder, FailuresGiveTheSystemsText) {
    TempFolder temp;
    write(temp.path() / "dosya.txt", 10);
    EXPECT_EQ(empty_folder((temp.path() / "yok").string()).error().detail, "No such file or directory");
    EXPECT_EQ(empty_folder((temp.path() / "dosya.txt").string()).error().detail, "Not a directory");
    EXPECT_EQ(empty_folder((temp.path() / "dosya.txt").string()).error().path, (temp.path() / "dosya.txt").string());
    // Read as a C string, this text would end at the NUL and name the temporary folder itself,
    // which exists and holds dosya.txt. The refusal, and the file still being there afterwards,
    // show that the text was not cut short.
    EXPECT_EQ(empty_folder(temp.path().string() + std::string(1, '\0') + "x").error().detail, "Invalid argument");
    EXPECT_TRUE(fs::exists(temp.path() / "dosya.txt"));
}

// Whether a.docx is gone after the stop is left open, since the order of the walk decides that.
// What is fixed is the failure, the path it names and the survival of the blocked file.
TEST(EmptyFolder, StopsAtAnEntryItCannotRemoveAndNamesIt) {
    // An immutable file refuses its removal even to root; a folder without write rights refuses the
    // removal of what it holds to everyone else.
    enum class Blocker { immutable_file, folder_without_write_rights };
    std::string skipped;
    int ran = 0;
    for (const Blocker blocker : {Blocker::immutable_file, Blocker::folder_without_write_rights}) {
        TempFolder temp;
        const fs::path folder = temp.path() / "hedef";
        write(folder / "a.docx", 10);
        write(folder / "eski" / "kilitli.docx", 10);
        std::optional<std::string> refusal;
        std::string detail;
        fs::path blocked;
        if (blocker == Blocker::immutable_file) {
            blocked = folder / "eski" / "kilitli.docx";
            // A value here is the reason the flag could not be set, for want of rights or of
            // support in the file system; the case is then skipped and not failed.
            refusal = test_support::set_immutable(blocked, true);
            detail = "Operation not permitted";
        } else if (::geteuid() == 0) {
            refusal = "root may remove it all the same";
        } else {
            blocked = folder / "eski" / "kilitli.docx";
            // Read and execute still let the walk list and enter the folder. Unlinking needs write
            // permission on the folder that holds the entry, so the error names the file inside
            // and the text is EACCES's, where the immutable file gives EPERM's.
            fs::permissions(folder / "eski", fs::perms::owner_read | fs::perms::owner_exec);
            detail = "Permission denied";
        }
        if (refusal) {
            skipped += "; case " + std::to_string(int(blocker)) + " cannot be set up here: " + *refusal;
            std::cout << "Case skipped" << skipped << '\n';
            continue;
        }
        ++ran;

        const auto emptied = empty_folder(folder.string());
        // Both blocks are lifted before the first assertion: a failing ASSERT returns at once, and
        // the temporary folder could then not be cleared away.
        if (blocker == Blocker::immutable_file) test_support::set_immutable(blocked, false);
        fs::permissions(folder / "eski", fs::perms::owner_all);
        ASSERT_FALSE(emptied.has_value());
        EXPECT_EQ(emptied.error().path, blocked.string());
        EXPECT_EQ(emptied.error().detail, detail);
        EXPECT_TRUE(fs::exists(blocked));
    }
    // One case that ran is enough for a verdict. The test reports itself as skipped when neither
    // could be set up.
    if (ran == 0) GTEST_SKIP() << "no case could be set up" << skipped;
}

TEST(BytesFreedByEmptying, AllocatedBytesOfEveryFileThatGoesWhole) {
    TempFolder temp;
    const fs::path folder = temp.path() / "hedef";
    write(folder / "dolu.docx", 1 << 20);
    write(folder / "eski" / "kucuk.docx", 10);
    { std::ofstream(folder / "seyrek.docx"); }
    // Growing an empty file this way gives it a length of 1 GiB with next to no blocks, so a sum
    // of lengths would be far too high.
    fs::resize_file(folder / "seyrek.docx", std::uintmax_t(1) << 30);
    write(folder / "iki_ad.docx", 1 << 20);
    // Two names for one file, both inside: its link count is 2 and both names go, so its blocks
    // are freed, but must be added once and not per name.
    fs::create_hard_link(folder / "iki_ad.docx", folder / "eski" / "iki_ad.docx");
    write(folder / "disarida_da.docx", 1 << 20);
    // The link count is 2 here too, but just one of the names is inside. The other keeps the
    // blocks in use, so this file adds nothing.
    fs::create_hard_link(folder / "disarida_da.docx", temp.path() / "disarida_da.docx");
    write(temp.path() / "baska" / "buyuk.docx", 1 << 20);
    fs::create_symlink(temp.path() / "baska" / "buyuk.docx", folder / "kisayol.docx");
    fs::create_directory_symlink(temp.path() / "baska", folder / "baska");
    fs::create_directory_symlink(folder, temp.path() / "cikti");

    // The full file, the small one, the written blocks of the sparse one, and the file with both its
    // names inside once; nothing of a file with a name outside, nor of what links lead to.
    const std::uintmax_t expected = allocated(folder / "dolu.docx") + allocated(folder / "eski" / "kucuk.docx") +
                                    allocated(folder / "seyrek.docx") + allocated(folder / "iki_ad.docx");
    // Guards the test itself: on a file system that filled the hole with real blocks, the sparse
    // case would prove nothing.
    EXPECT_LT(allocated(folder / "seyrek.docx"), std::uintmax_t(1) << 20);
    EXPECT_EQ(bytes_freed_by_emptying(folder.string()), expected);
    EXPECT_EQ(bytes_freed_by_emptying((temp.path() / "cikti").string()), expected);
    // A folder that does not exist is no error for the forecast; it gives zero.
    EXPECT_EQ(bytes_freed_by_emptying((temp.path() / "yok").string()), 0u);
}

TEST(BytesFreedByEmptying, AFileThatIsStillOpenFreesNothing) {
    // Its blocks stay taken until the last one who has it open closes it, whether it is read, written
    // or mapped; once closed, it counts.
    enum class Open { for_reading, for_writing, mapped_after_close };
    for (const Open open : {Open::for_reading, Open::for_writing, Open::mapped_after_close}) {
        TempFolder temp;
        const fs::path folder = temp.path() / "hedef";
        write(folder / "kapali.docx", 1 << 20);
        write(folder / "eski" / "acik.docx", 1 << 20);
        const std::uintmax_t closed_only = allocated(folder / "kapali.docx");
        const std::uintmax_t all = closed_only + allocated(folder / "eski" / "acik.docx");
        {
            const int handle =
                ::open((folder / "eski" / "acik.docx").c_str(), (open == Open::for_writing ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
            ASSERT_GE(handle, 0);
            void* mapped = nullptr;
            // The descriptor is closed straight after mapping, so the mapping alone keeps the file
            // in use. A search through open descriptors would miss it.
            if (open == Open::mapped_after_close) {
                mapped = ::mmap(nullptr, 1 << 20, PROT_READ, MAP_SHARED, handle, 0);
                ASSERT_NE(mapped, MAP_FAILED);
                ::close(handle);
            }
            // With both files at 1 MiB, the answer must be about 1 MiB while acik.docx is held and
            // about 2 MiB once it is released below.
            EXPECT_EQ(bytes_freed_by_emptying(folder.string()), closed_only) << int(open);
            if (mapped != nullptr)
                ::munmap(mapped, 1 << 20);
            else
                ::close(handle);
        }
        EXPECT_EQ(bytes_freed_by_emptying(folder.string()), all) << int(open);
    }
}

// Mounts made for one case, taken down at its end (before its temporary folder goes); a mount that
// fails gives the system's text (without the right to mount: EPERM).
class Mounts {
public:
    Mounts() = default;
    // A copy would hold the same mount points and unmount them a second time.
    Mounts(const Mounts&) = delete;
    Mounts& operator=(const Mounts&) = delete;
    ~Mounts() {
        // Newest first, so a mount made inside another is gone before the outer one. MNT_DETACH
        // takes a mount out of the tree even while something still uses it.
        for (auto at = points_.rbegin(); at != points_.rend(); ++at) ::umount2(at->c_str(), MNT_DETACH);
    }
    // A file system of its own, with a device number different from that of the folder around it.
    std::optional<std::string> tmpfs(const fs::path& at) { return mount("varduna-test", at, "tmpfs", 0, "size=1m"); }
    // Shows an existing folder at a second path. Files keep their device and inode numbers there,
    // so numbers alone do not tell the two paths apart.
    std::optional<std::string> bind(const fs::path& from, const fs::path& at) {
        return mount(from.string(), at, nullptr, MS_BIND, nullptr);
    }

private:
    std::optional<std::string> mount(const std::string& from, const fs::path& at, const char* type,
                                     unsigned long flags, const char* options) {
        fs::create_directories(at);
        if (::mount(from.c_str(), at.c_str(), type, flags, options) != 0) return std::string(std::strerror(errno));
        // Recorded after success only, so the destructor does not try to unmount a point where
        // nothing was mounted.
        points_.push_back(at);
        return std::nullopt;
    }
    std::vector<fs::path> points_;
};

TEST(EmptyingWouldRemove, SeeksTheFileItselfAlongTheEmptyingsOwnWalk) {
    // The folder emptied is `hedef`, with a file of its own; each case makes a file sevk.xlsx and
    // names it. Cases that mount need the right to mount (root).
    struct Case {
        std::string label;
        bool mounts;
        // Builds the tree of one case and sets `named`, the path later asked about, which need not
        // be the path under which the file lies in the folder.
        std::function<std::optional<std::string>(const fs::path& temp, const fs::path& folder, Mounts& mounts,
                                                 fs::path& named)>
            set_up;  // the mount's refusal, if any
        bool removed;
    };
    const Case cases[] = {
        {"the file inside, by its own name", false,
         [](const fs::path&, const fs::path& folder, Mounts&, fs::path& named) {
             write(named = folder / "eski" / "sevk.xlsx", 10);
             return std::nullopt;
         },
         true},
        {"the file named outside, with a second name inside (a hard link)", false,
         [](const fs::path& temp, const fs::path& folder, Mounts&, fs::path& named) {
             // The path asked about lies outside, so comparing path texts would say no. The inode
             // it shares with eski/sevk.xlsx makes the answer yes.
             write(named = temp / "sevk.xlsx", 10);
             fs::create_directories(folder / "eski");
             fs::create_hard_link(named, folder / "eski" / "sevk.xlsx");
             return std::nullopt;
         },
         true},
        {"the file inside, named through a link to it", false,
         [](const fs::path& temp, const fs::path& folder, Mounts&, fs::path& named) {
             write(folder / "sevk.xlsx", 10);
             fs::create_symlink(folder / "sevk.xlsx", named = temp / "kisayol.xlsx");
             return std::nullopt;
         },
         true},
        {"the file outside, with links inside to it and to its folder", false,
         [](const fs::path& temp, const fs::path& folder, Mounts&, fs::path& named) {
             write(named = temp / "baska" / "sevk.xlsx", 10);
             // Both links lead to the file, but emptying removes links as links, so the file
             // outside stays.
             fs::create_symlink(named, folder / "kisayol.xlsx");
             fs::create_directory_symlink(temp / "baska", folder / "baska");
             return std::nullopt;
         },
         false},
        {"the file beside the folder", false,
         [](const fs::path& temp, const fs::path&, Mounts&, fs::path& named) {
             write(named = temp / "sevk.xlsx", 10);
             return std::nullopt;
         },
         false},
        {"a file that is not there", false,
         [](const fs::path&, const fs::path& folder, Mounts&, fs::path& named) {
             named = folder / "yok.xlsx";
             return std::nullopt;
         },
         false},
        {"the file inside, named through a bind mount of its folder elsewhere", true,
         [](const fs::path& temp, const fs::path& folder, Mounts& mounts, fs::path& named) {
             // The file is written before the bind, and `named` goes through m, outside the
             // folder. Its identity is still that of eski/sevk.xlsx, so it counts as removed.
             write(folder / "eski" / "sevk.xlsx", 10);
             named = temp / "m" / "sevk.xlsx";
             return mounts.bind(folder / "eski", temp / "m");
         },
         true},
        {"the file in a file system mounted inside", true,
         [](const fs::path&, const fs::path& folder, Mounts& mounts, fs::path& named) {
             // The mount has to come first: a file written earlier would lie hidden beneath it, on
             // the outer file system. After a refusal nothing is written, as the case is skipped.
             auto refusal = mounts.tmpfs(folder / "eski" / "arsiv");
             if (!refusal) write(named = folder / "eski" / "arsiv" / "sevk.xlsx", 10);
             return refusal;
         },
         false},
        {"the file in a folder of the same disk bound inside, named there", true,
         [](const fs::path& temp, const fs::path& folder, Mounts& mounts, fs::path& named) {
             // Bound from the same disk, arsiv has the device number of the folder around it. A
             // walk that compared device numbers alone would enter it, yet the expected answer is
             // no.
             write(temp / "arsiv" / "sevk.xlsx", 10);
             named = folder / "eski" / "arsiv" / "sevk.xlsx";
             return mounts.bind(temp / "arsiv", folder / "eski" / "arsiv");
         },
         false},
    };
    std::string cannot_mount;
    for (const Case& c : cases) {
        TempFolder temp;
        // Declared after temp and therefore destroyed before it, so the mounts are gone when the
        // temporary tree is deleted, and that deletion cannot reach through them.
        Mounts mounts;
        const fs::path folder = temp.path() / "hedef";
        write(folder / "K1_1_1.docx", 10);
        fs::path named;
        if (const auto refusal = c.set_up(temp.path(), folder, mounts, named)) {
            // A refusal is acceptable only from a case that declares it mounts; from another case
            // it is a real failure.
            ASSERT_TRUE(c.mounts) << c.label << ": " << *refusal;
            cannot_mount = *refusal;
            continue;
        }
        EXPECT_EQ(emptying_would_remove(folder.string(), named.string()), c.removed) << c.label;
        // With a folder that does not exist there is nothing to walk, so the answer is no for the
        // path of each case, whatever it was with the real folder.
        EXPECT_FALSE(emptying_would_remove((temp.path() / "yok").string(), named.string())) << c.label;
    }
    if (!cannot_mount.empty())
        GTEST_SKIP() << "the other cases ran; nothing can be mounted here (" << cannot_mount
                     << "), so the cases that mount need root";
}

}  // namespace
}  // namespace varduna::platform
