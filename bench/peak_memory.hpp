// The peak resident memory of the benchmark process, measured around one piece of work.
#pragma once

#include <sys/resource.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace varduna::bench {

// Lowers the kernel's high-water mark of resident memory to what the process holds now, so that
// the next reading covers only what runs in between; false where the kernel does not allow it.
inline bool reset_peak_memory() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.close();
    return static_cast<bool>(clear);
}

// The high-water mark of resident memory in bytes (VmHWM), or the process's whole peak
// (ru_maxrss) where /proc does not tell.
inline std::uint64_t peak_memory_bytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:")) return std::stoull(line.substr(6)) * 1024;
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
}

// Resident memory now (VmRSS) in bytes; 0 where /proc does not tell.
inline std::uint64_t resident_memory_bytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:")) return std::stoull(line.substr(6)) * 1024;
    return 0;
}

}  // namespace varduna::bench
