#pragma once
// Memory counters of the process's heap, read by diagnostics overlays. The
// frame loop samples them once per frame (FrameLoop step "memory counters")
// while anyone reads them, so every reader within a frame sees the same
// figures and a frame nobody reads in costs nothing (the first read ever
// samples at once). Tests may pin the figures with SetCounters. Main thread
// only.
#include <cstdint>
#include <optional>

namespace engine {

struct MemoryCounters {
    std::int64_t allocated = 0;  // bytes in use by the program
    std::int64_t reserved = 0;   // bytes the heap holds from the system
    std::int64_t unusedReserved = 0;  // reserved bytes not in use
};

class Profiler {
public:
    // The figures of the latest sample.
    static std::int64_t GetTotalAllocatedMemory();
    static std::int64_t GetTotalReservedMemory();
    static std::int64_t GetTotalUnusedReservedMemory();

    // Fixed figures instead of the heap's (nullopt: the heap's again).
    static void SetCounters(std::optional<MemoryCounters> counters);
    // The frame loop's sampling step.
    static void Sample();
};

}  // namespace engine
