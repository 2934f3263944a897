// Another process holding a folder lock: a forked child takes the lock on the folder it is given,
// says whether it got it, and keeps it until it is killed, as a run that dies would.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/folder_lock.hpp"

namespace varduna::test_support {

class FolderLockHolder {
public:
    explicit FolderLockHolder(const std::string& folder) {
        int told[2], hold[2];
        if (::pipe(told) != 0 || ::pipe(hold) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            const auto lock = platform::lock_folder(folder);
            const char got = lock ? '1' : '0';
            (void)!::write(told[1], &got, 1);
            char ignored;
            (void)!::read(hold[0], &ignored, 1);  // no one writes: the child waits until it is killed
            ::_exit(0);
        }
        ::close(told[1]);
        char got = '0';
        // Waits for the child's word itself; a child that dies first ends the read empty.
        held_ = pid_ > 0 && ::read(told[0], &got, 1) == 1 && got == '1';
        ::close(told[0]);
        hold_ = hold[1];
        ::close(hold[0]);
    }
    FolderLockHolder(const FolderLockHolder&) = delete;
    FolderLockHolder& operator=(const FolderLockHolder&) = delete;
    ~FolderLockHolder() { kill(); }

    // Whether the child got the lock.
    bool held() const { return held_; }

    // Kills the child and waits until it is gone, with everything it held.
    void kill() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        if (hold_ >= 0) ::close(hold_);
        hold_ = -1;
    }

private:
    pid_t pid_ = -1;
    int hold_ = -1;
    bool held_ = false;
};

}  // namespace varduna::test_support
