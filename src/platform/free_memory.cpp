#include "platform/free_memory.hpp"

#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace varduna::platform {

void return_freed_memory_early() {
#if defined(__GLIBC__)
    static std::once_flag once;
    // Setting it also fixes the size from which blocks are mapped on their own at its first value.
    std::call_once(once, [] { ::mallopt(M_TRIM_THRESHOLD, 128 * 1024); });
#endif
}

void return_free_memory() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

}  // namespace varduna::platform
