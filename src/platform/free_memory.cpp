#include "platform/free_memory.hpp"

#include <mutex>

// The C library's allocator only: a sanitizer that brings its own leaves the library's unset.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define VARDUNA_GLIBC_ALLOCATOR 1
#include <malloc.h>
#endif

namespace varduna::platform {

void return_freed_memory_early() {
#if defined(VARDUNA_GLIBC_ALLOCATOR)
    static std::once_flag once;
    // Setting it also fixes the size from which blocks are mapped on their own at its first value.
    std::call_once(once, [] { ::mallopt(M_TRIM_THRESHOLD, 128 * 1024); });
#endif
}

void return_free_memory() {
#if defined(VARDUNA_GLIBC_ALLOCATOR)
    ::malloc_trim(0);
#endif
}

}  // namespace varduna::platform
