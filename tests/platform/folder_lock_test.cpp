/*
 * Checks that a folder lock belongs to the folder itself and not to the text of its path, and that
 * it lasts as long as its holder. A FolderLockHolder takes the lock first, lock_folder() must then
 * be refused with held_elsewhere set, and once the holder has ended the same call must succeed.
 * The value lock_folder() returns owns the lock, so the scopes in these tests decide when it is
 * released.
 */
#include "platform/folder_lock.hpp"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/folder_lock_holder.hpp"
#include "support/temp_folder.hpp"

namespace varduna::platform {
namespace {

namespace fs = std::filesystem;
using test_support::FolderLockHolder;
using test_support::TempFolder;

TEST(FolderLock, OneHolderAtATimeWhateverPathLeadsThere) {
    TempFolder temp;
    const fs::path folder = temp.path() / "cikti";
    fs::create_directories(folder);
    fs::create_directory_symlink(folder, temp.path() / "kisayol");
    { std::ofstream(folder / "K1_1_1.docx") << "eski"; }
    // Four ways to write one folder: directly, through a link, with a trailing "/./" and by way of
    // "..". Each is held against each, which makes 16 pairs.
    const std::vector<std::string> spellings = {folder.string(), (temp.path() / "kisayol").string(),
                                                folder.string() + "/./", (folder / ".." / "cikti").string()};
    for (const std::string& held : spellings)
        for (const std::string& wanted : spellings) {
            FolderLockHolder holder(held);
            ASSERT_TRUE(holder.held()) << held;
            const auto refused = lock_folder(wanted);
            ASSERT_FALSE(refused.has_value()) << held << " held, " << wanted << " locked again";
            EXPECT_TRUE(refused.error().held_elsewhere) << refused.error().detail;
            // The holder gets no chance to release anything in order, so the next lock succeeds
            // only if the lock dies with it.
            holder.kill();
            {
                const auto first = lock_folder(wanted);
                ASSERT_TRUE(first.has_value()) << wanted << " still held after its holder was killed";
                // In this process too: a second lock is refused while the first lives.
                const auto second = lock_folder(held);
                ASSERT_FALSE(second.has_value()) << held;
                EXPECT_TRUE(second.error().held_elsewhere);
            }
            // The block above has ended and `first` with it. The lock taken here is a temporary
            // that ends with the statement, which leaves the folder free for the next pair.
            EXPECT_TRUE(lock_folder(held).has_value()) << held << " still held after its lock ended";
        }
    // The lock leaves nothing in the folder.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"K1_1_1.docx"});
}

TEST(FolderLock, ABindMountOfTheFolderMeetsTheSameLock) {
    TempFolder temp;
    const fs::path folder = temp.path() / "cikti", bound = temp.path() / "baglanti";
    fs::create_directories(folder);
    fs::create_directories(bound);
    if (::mount(folder.c_str(), bound.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "a folder cannot be bound here (" << std::strerror(errno) << "); this case needs root";
    // The pointer owns no memory: its deleter unmounts. That happens on every way out, a failed
    // ASSERT included, and before temp, declared earlier, deletes its tree.
    const std::unique_ptr<const fs::path, void (*)(const fs::path*)> unmount(
        &bound, [](const fs::path* at) { ::umount2(at->c_str(), MNT_DETACH); });
    {
        FolderLockHolder holder(folder.string());
        ASSERT_TRUE(holder.held());
        const auto refused = lock_folder(bound.string());
        ASSERT_FALSE(refused.has_value());
        EXPECT_TRUE(refused.error().held_elsewhere);
    }
    EXPECT_TRUE(lock_folder(bound.string()).has_value());
}

// Callers can tell "in use" from "cannot be opened" by held_elsewhere, so it must be false here
// and the system's text must be passed on. In the last path the NUL must not cut the text down to
// the existing temporary folder.
TEST(FolderLock, AFolderThatCannotBeOpenedIsNotTakenForAHeldOne) {
    TempFolder temp;
    { std::ofstream(temp.path() / "dosya.txt") << "x"; }
    const struct {
        std::string path, detail;
    } cases[] = {
        {(temp.path() / "yok").string(), "No such file or directory"},
        {(temp.path() / "dosya.txt").string(), "Not a directory"},
        {temp.path().string() + std::string(1, '\0') + "x", "Invalid argument"},
    };
    for (const auto& c : cases) {
        const auto lock = lock_folder(c.path);
        ASSERT_FALSE(lock.has_value()) << c.path;
        EXPECT_FALSE(lock.error().held_elsewhere) << c.path;
        EXPECT_EQ(lock.error().detail, c.detail) << c.path;
    }
}

}  // namespace
}  // namespace varduna::platform
