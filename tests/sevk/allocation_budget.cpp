// Replaces the global operator new of the test program to count against an open AllocationBudget;
// with none open it only allocates.
#include "allocation_budget.hpp"

#include <cstdlib>

namespace varduna::sevk::test {
namespace {

struct BudgetState {
    bool open = false;
    std::size_t limit = 0;
    std::size_t used = 0;
};

thread_local BudgetState budget_state;

}  // namespace

AllocationBudget::AllocationBudget(std::size_t limit) { budget_state = {true, limit, 0}; }

AllocationBudget::~AllocationBudget() { budget_state.open = false; }

std::size_t AllocationBudget::used() const { return budget_state.used; }

}  // namespace varduna::sevk::test

namespace {

void* allocate(std::size_t size) {
    auto& budget = varduna::sevk::test::budget_state;
    if (budget.open) {
        if (size > budget.limit - budget.used) throw std::bad_alloc();
        budget.used += size;
    }
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}

void* allocate_or_null(std::size_t size) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

// Every plain form, so that none of them falls to a sanitizer's own allocator while the others
// come here (the aligned forms stay the library's, in pairs of their own).
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate_or_null(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate_or_null(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
