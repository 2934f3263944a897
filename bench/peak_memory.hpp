// The peak resident memory of the benchmark process, measured around one piece of work.
#pragma once

#include <sys/resource.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace varduna::bench {

// Lowers the kernel's high-water mark of resident memory to what the process holds now, so that
// the next reading covers only what runs in between; false where the kernel does not allow it.
inline bool reset_peak_memory() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.close();
    return static_cast<bool>(clear);
}

// One "Name:   N kB" line of /proc/self/status in bytes, where /proc tells it.
inline std::optional<std::uint64_t> process_status_bytes(std::string_view field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':')
            return std::stoull(line.substr(field.size() + 1)) * 1024;
    return std::nullopt;
}

// The high-water mark of resident memory in bytes (VmHWM), or the process's whole peak
// (ru_maxrss) where /proc does not tell.
inline std::uint64_t peak_memory_bytes() {
    if (const auto peak = process_status_bytes("VmHWM")) return *peak;
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
}

// Resident memory now (VmRSS) in bytes; 0 where /proc does not tell.
inline std::uint64_t resident_memory_bytes() { return process_status_bytes("VmRSS").value_or(0); }

}  // namespace varduna::bench
