// A ceiling on the bytes that operator new has handed out and not yet taken back, over every thread
// of the test program, for tests of code that reads on several threads and must stay within a
// memory bound however many it runs on. Over the ceiling an allocation throws std::bad_alloc, so
// code that grows past it fails at once instead of filling the machine.
#pragma once

#include <cstddef>

namespace varduna::rapor::test {

// Open on one thread at a time, not nested; counts from what is out when it opens.
class MemoryCeiling {
public:
    explicit MemoryCeiling(std::size_t limit);
    ~MemoryCeiling();
    MemoryCeiling(const MemoryCeiling&) = delete;
    MemoryCeiling& operator=(const MemoryCeiling&) = delete;

    // The most that was out at once since it opened, above what was out then.
    std::size_t peak() const;
};

}  // namespace varduna::rapor::test
