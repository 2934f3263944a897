// The folder lock on Windows: a second lock of a held folder is refused by whatever path it is
// named, in another process or this one; the files inside can still be made, listed and removed;
// and a holder that dies holding it leaves it free. The holder is another process
// (folder_lock_holder.cpp).
#include "platform/folder_lock.hpp"

#include <expected>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/canonical_path.hpp"
#include "platform/folder_emptying.hpp"
#include "platform/process.hpp"
#include "platform/windows_support.hpp"
#include "support/temp_folder.hpp"
#include "windows/stand_in_powershell.hpp"

namespace varduna::platform {
namespace {

namespace fs = std::filesystem;

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(to_text(entry.path().filename()));
    return names;
}

// A drive letter standing for a folder, as `subst` makes one, until the end of the scope; empty where
// the system makes none that works (Wine keeps its drives elsewhere).
class SubstDrive {
public:
    explicit SubstDrive(const fs::path& folder) {
        const DWORD taken = ::GetLogicalDrives();
        for (wchar_t letter = L'P'; letter <= L'Y' && drive_.empty(); ++letter)
            if ((taken & (1u << (letter - L'A'))) == 0 &&
                ::DefineDosDeviceW(0, std::wstring{letter, L':'}.c_str(), folder.c_str()))
                drive_ = {letter, L':'};
        if (!drive_.empty() && ::GetFileAttributesW((drive_ + L"\\").c_str()) == INVALID_FILE_ATTRIBUTES) {
            ::DefineDosDeviceW(DDD_REMOVE_DEFINITION, drive_.c_str(), nullptr);
            drive_.clear();
        }
    }
    SubstDrive(const SubstDrive&) = delete;
    SubstDrive& operator=(const SubstDrive&) = delete;
    ~SubstDrive() {
        if (!drive_.empty()) ::DefineDosDeviceW(DDD_REMOVE_DEFINITION, drive_.c_str(), nullptr);
    }
    // "P:", or empty.
    std::string drive() const { return narrow(drive_); }

private:
    std::wstring drive_;
};

// Under Wine, the path of a folder through the drive Z:, which stands for the Unix root: another drive
// letter for a folder of C: or of a UNC share, as a mapped drive is. Empty elsewhere.
std::string through_wine_root_drive(const fs::path& folder) {
    using UnixName = char* (*)(const wchar_t*);
    const auto unix_name = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
    if (unix_name == nullptr) return {};
    char* name = unix_name(folder.c_str());
    if (name == nullptr) return {};
    std::string path = "Z:" + std::string(name);
    ::HeapFree(::GetProcessHeap(), 0, name);
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

// The holder process, holding `folder` from its start until end() (or the end of the scope), when it
// dies without letting go.
class Holder {
public:
    explicit Holder(const std::string& folder) {
        static int count = 0;
        const std::string tag = std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(count++);
        const std::string ready_name = "Local\\varduna-lock-ready-" + tag, end_name = "Local\\varduna-lock-end-" + tag;
        ready_ = Handle(::CreateEventW(nullptr, TRUE, FALSE, widen(ready_name).c_str()));
        end_ = Handle(::CreateEventW(nullptr, TRUE, FALSE, widen(end_name).c_str()));
        thread_ = std::jthread([this, folder, ready_name, end_name] {
            run_ = run_process(
                {.program = "folder_lock_holder", .arguments = {folder, ready_name, end_name}, .environment = {}});
            ::SetEvent(ready_.get());  // a holder that could not start is ready too, holding nothing
        });
        // Waits for the holder itself, up to a bound a busy machine keeps.
        ::WaitForSingleObject(ready_.get(), 120'000);
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    ~Holder() { end(); }

    // Ends the holder and waits for it; its run, whose output says whether it held the folder.
    const std::expected<ProcessResult, std::string>& end() {
        ::SetEvent(end_.get());
        if (thread_.joinable()) thread_.join();
        return run_;
    }

private:
    Handle ready_, end_;
    std::expected<ProcessResult, std::string> run_ = std::unexpected(std::string("not ended"));
    std::jthread thread_;
};

// Folders to lock, each with the paths that lead to it: its own in every form, a subst drive of its
// parent, and when the test step gives one, a folder on the UNC share in every form.
struct LockedFolder {
    fs::path folder;
    std::vector<std::string> paths;
};

TEST(WindowsFolderLock, OneHolderAtATimeWhateverPathLeadsThere) {
    const test_support::TempFolder temp;
    const SubstDrive subst(temp.path());
    std::vector<LockedFolder> folders;
    const fs::path local = temp.path() / to_fs_path("Barkod Çıktı");
    fs::create_directories(local);
    folders.push_back({local, test::path_forms(to_text(local))});
    folders.back().paths.push_back(to_text(local) + "\\");
    if (!subst.drive().empty()) folders.back().paths.push_back(subst.drive() + "\\" + to_text(local.filename()));
    std::optional<test::ScopedFolder> on_share;
    if (const auto share = test::unc_share()) {
        const fs::path shared = on_share.emplace(to_fs_path(*share)).path() / "cikti";
        fs::create_directories(shared);
        folders.push_back({shared, test::path_forms(to_text(shared))});
    }
    for (auto& [folder, paths] : folders) {
        const std::string other_drive = through_wine_root_drive(folder);
        EXPECT_TRUE(!other_drive.empty() || !subst.drive().empty()) << to_text(folder) << ": no other drive leads there";
        if (!other_drive.empty()) paths.push_back(other_drive);
    }

    for (const auto& [folder, paths] : folders)
        for (const std::string& held : {paths.front(), paths.back()}) {
            Holder holder(held);
            for (const std::string& wanted : paths) {
                const auto refused = lock_folder(wanted);
                ASSERT_FALSE(refused.has_value()) << held << " held, " << wanted << " locked again";
                EXPECT_TRUE(refused.error().held_elsewhere) << wanted << ": " << refused.error().detail;
            }
            // What a run does in the folder it holds goes on: files are made, listed and removed.
            test::write_text(folder / "K1_1_1.docx", "yeni");
            EXPECT_EQ(names_in(folder), std::set<std::string>{"K1_1_1.docx"}) << held;
            const auto emptied = empty_folder(paths.back());
            EXPECT_TRUE(emptied.has_value()) << held << ": " << (emptied ? "" : emptied.error().detail);

            const auto& run = holder.end();
            ASSERT_TRUE(run.has_value()) << run.error();
            EXPECT_EQ(run->standard_output, "held\n") << held << ": " << run->standard_error;
            EXPECT_EQ(run->exit_code, 9) << held;
            for (const std::string& wanted : paths) {
                auto lock = lock_folder(wanted);
                ASSERT_TRUE(lock.has_value()) << wanted << " still held after its holder died: "
                                              << lock.error().detail;
                // In this process too, a second lock waits for the first to end.
                const auto second = lock_folder(held);
                ASSERT_FALSE(second.has_value()) << held;
                EXPECT_TRUE(second.error().held_elsewhere) << second.error().detail;
            }
            // The lock leaves nothing in the folder.
            EXPECT_TRUE(fs::is_empty(folder)) << held;
        }
}

TEST(WindowsFolderLock, AFolderThatCannotBeOpenedIsNotTakenForAHeldOne) {
    const test_support::TempFolder temp;
    test::write_text(temp.path() / "dosya.txt", "x");
    for (const std::string& path : {to_text(temp.path() / "yok"), to_text(temp.path() / "dosya.txt"),
                                    to_text(temp.path()) + std::string(1, '\0') + "x"}) {
        const auto lock = lock_folder(path);
        ASSERT_FALSE(lock.has_value()) << path;
        EXPECT_FALSE(lock.error().held_elsewhere) << path;
        EXPECT_NE(lock.error().detail.find(" (os error "), std::string::npos) << lock.error().detail;
    }
}

}  // namespace
}  // namespace varduna::platform
