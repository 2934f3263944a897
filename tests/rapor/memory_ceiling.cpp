// Replaces the global operator new of the test program to count the bytes out at every moment;
// with no ceiling open it only counts.
#include "memory_ceiling.hpp"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

namespace varduna::rapor::test {
namespace {

std::atomic<std::size_t> bytes_out{0};
std::atomic<bool> ceiling_open{false};
std::size_t base = 0;
std::size_t ceiling = std::numeric_limits<std::size_t>::max();
std::atomic<std::size_t> highest{0};

}  // namespace

MemoryCeiling::MemoryCeiling(std::size_t limit) {
    base = bytes_out.load();
    ceiling = base + limit;
    highest = base;
    ceiling_open = true;
}

MemoryCeiling::~MemoryCeiling() { ceiling_open = false; }

std::size_t MemoryCeiling::peak() const { return highest.load() - base; }

}  // namespace varduna::rapor::test

namespace {

using namespace varduna::rapor::test;

void* allocate(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    const std::size_t taken = ::malloc_usable_size(block);
    const std::size_t now = bytes_out.fetch_add(taken) + taken;
    if (ceiling_open.load()) {
        if (now > ceiling) {
            bytes_out.fetch_sub(taken);
            std::free(block);
            throw std::bad_alloc();
        }
        for (std::size_t seen = highest.load(); now > seen && !highest.compare_exchange_weak(seen, now);) {
        }
    }
    return block;
}

void* allocate_or_null(std::size_t size) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void release(void* block) noexcept {
    if (block == nullptr) return;
    bytes_out.fetch_sub(::malloc_usable_size(block));
    std::free(block);
}

}  // namespace

// Every plain form, so that none of them falls to a sanitizer's own allocator while the others
// come here (the aligned forms stay the library's, in pairs of their own).
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate_or_null(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate_or_null(size); }
void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { release(block); }
