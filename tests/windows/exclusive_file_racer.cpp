// One racer of the exclusive-file race test, started several times at once:
//   exclusive_file_racer <folder> <racer> <files> <ready semaphore> <start event>
// It signals the semaphore, waits for the event so that all racers start together, then publishes
// its files one after another into <folder> under the race names, printing each claimed path on
// a line of its own. Exit code 1 with the reason on the error output when something fails.
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "platform/exclusive_file.hpp"
#include "platform/windows_support.hpp"
#include "windows/exclusive_file_race.hpp"

namespace {

int fail(const std::string& reason) {
    std::fputs(reason.c_str(), stderr);
    return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    using namespace varduna;
    if (argc != 6) return fail("usage: exclusive_file_racer <folder> <racer> <files> <ready semaphore> <start event>");
    _setmode(_fileno(stdout), _O_BINARY);
    const std::string folder = platform::narrow(argv[1]);
    const int racer = std::stoi(argv[2]), files = std::stoi(argv[3]);

    const platform::Handle ready(::OpenSemaphoreW(SEMAPHORE_MODIFY_STATE, FALSE, argv[4]));
    const platform::Handle start(::OpenEventW(SYNCHRONIZE, FALSE, argv[5]));
    if (ready.get() == nullptr || start.get() == nullptr) {
        return fail("no start signal: " + platform::error_text(::GetLastError()));
    }
    ::ReleaseSemaphore(ready.get(), 1, nullptr);
    if (::WaitForSingleObject(start.get(), 30'000) != WAIT_OBJECT_0) return fail("the start signal never came");

    for (int file = 0; file < files; ++file) {
        const auto published = platform::publish_new_file(test::racer_bytes(racer, file), test::race_paths(folder));
        if (!published) return fail(published.error().path + ": " + published.error().detail);
        std::printf("%s\n", published->c_str());
    }
    return 0;
}
