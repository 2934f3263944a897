// Handing memory that is no longer in use back to the system.
#pragma once

namespace varduna::platform {

// Gives the system back the free pages that the allocator keeps. The C library keeps what a thread
// has freed for that thread's later use, so threads that each read large inputs in turn would
// otherwise together keep the sum of their largest, though never more than one budget is in use.
void return_free_memory();

}  // namespace varduna::platform
