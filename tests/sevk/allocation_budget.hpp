// A cap on what operator new may hand out to one piece of work, for tests of code whose memory must
// not grow with what its input asks for. Over the cap the allocation throws std::bad_alloc, so code
// that does grow fails at once instead of filling the machine.
#pragma once

#include <cstddef>
#include <new>
#include <optional>

namespace varduna::sevk::test {

// The bytes that operator new has handed out on this thread since the budget opened; the budget is
// open on one thread at a time, and nests not.
class AllocationBudget {
public:
    explicit AllocationBudget(std::size_t limit);
    ~AllocationBudget();
    AllocationBudget(const AllocationBudget&) = delete;
    AllocationBudget& operator=(const AllocationBudget&) = delete;
    std::size_t used() const;
};

// Runs `work` with at most `limit` bytes from operator new in all; the bytes it took, or none when it
// asked for more.
template <class Work>
std::optional<std::size_t> bytes_allocated_within(std::size_t limit, Work&& work) {
    std::size_t used = 0;
    try {
        const AllocationBudget budget(limit);
        work();
        used = budget.used();
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    return used;
}

}  // namespace varduna::sevk::test
