// Another process holding a folder lock, for the folder-lock test (folder_lock_test.cpp):
//   folder_lock_holder <folder> <ready event> <end event>
// It takes the lock, prints "held" or why not, signals the ready event, waits for the end event and
// then dies without letting go, as a run that is killed would: the system has to drop the lock.
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "platform/folder_lock.hpp"
#include "platform/windows_support.hpp"

int wmain(int argc, wchar_t** argv) {
    using namespace varduna;
    if (argc != 4) {
        std::fputs("usage: folder_lock_holder <folder> <ready event> <end event>", stderr);
        return 2;
    }
    _setmode(_fileno(stdout), _O_BINARY);
    const platform::Handle ready(::OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[2]));
    const platform::Handle end(::OpenEventW(SYNCHRONIZE, FALSE, argv[3]));
    if (ready.get() == nullptr || end.get() == nullptr) {
        std::fputs(("no events: " + platform::error_text(::GetLastError())).c_str(), stderr);
        return 2;
    }
    const auto lock = platform::lock_folder(platform::narrow(argv[1]));
    std::puts(lock ? "held" : ("not held: " + lock.error().detail).c_str());
    std::fflush(stdout);
    ::SetEvent(ready.get());
    ::WaitForSingleObject(end.get(), INFINITE);
    ::TerminateProcess(::GetCurrentProcess(), 9);
    return 9;
}
