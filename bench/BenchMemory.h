#pragma once
// The process's resident memory as the kernel counts it, for benchmarks that state how much a run grows it.

#include <fstream>
#include <string>

namespace qvbench {

// A field of /proc/self/status in KiB ("VmRSS": now, "VmHWM": the peak); -1 when it cannot be read.
inline long statusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0)
            return std::stol(line.substr(prefix.size()));
    }
    return -1;
}

// Resets the peak resident size to the current one (Linux 4.0+), so that each run reports its own peak.
inline void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace qvbench
