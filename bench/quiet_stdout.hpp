// Standard output sent to /dev/null for a scope's life: a report's diagnostic lines ("[CAK] ...")
// would otherwise be written, and timed, with it.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace varduna::bench {

class QuietStdout {
public:
    QuietStdout() : saved_(::dup(1)) {
        std::fflush(stdout);
        const int nowhere = ::open("/dev/null", O_WRONLY);
        ::dup2(nowhere, 1);
        ::close(nowhere);
    }
    ~QuietStdout() {
        std::fflush(stdout);
        ::dup2(saved_, 1);
        ::close(saved_);
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

private:
    int saved_;
};

}  // namespace varduna::bench
