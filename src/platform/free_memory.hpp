// Handing memory that is no longer in use back to the system.
#pragma once

namespace varduna::platform {

// From the first call on, for the rest of the process, memory freed at the top of the C library's
// heaps goes back to the system once it passes a small, fixed amount. Left to itself, the library
// raises that amount, up to the heap size of 64 MiB, each time a large block is freed, and it keeps
// one heap for each thread that allocates: threads that read large inputs in turn would together
// keep the sum of the largest of each, though they never use more than one budget at once.
void return_freed_memory_early();

// Gives the system back the free pages that the allocator keeps for later use.
void return_free_memory();

}  // namespace varduna::platform
