#include "engine/Profiler.h"

#include <malloc.h>

namespace engine {
namespace {

struct State {
    MemoryCounters current;
    std::optional<MemoryCounters> pinned;
    bool sampled = false;
    bool read = false;  // since the last sample
};

State& S() {
    static State state;
    return state;
}

MemoryCounters HeapCounters() {
    // glibc's view of the heap: arena and mapped blocks are what it holds,
    // in-use chunks (plus mapped blocks) what the program holds.
    const struct mallinfo2 info = mallinfo2();
    MemoryCounters counters;
    counters.reserved = static_cast<std::int64_t>(info.arena + info.hblkhd);
    counters.allocated = static_cast<std::int64_t>(info.uordblks + info.hblkhd);
    counters.unusedReserved = counters.reserved - counters.allocated;
    return counters;
}

const MemoryCounters& Read() {
    State& s = S();
    if (!s.sampled) Profiler::Sample();
    s.read = true;
    return s.current;
}

}  // namespace

std::int64_t Profiler::GetTotalAllocatedMemory() { return Read().allocated; }
std::int64_t Profiler::GetTotalReservedMemory() { return Read().reserved; }
std::int64_t Profiler::GetTotalUnusedReservedMemory() { return Read().unusedReserved; }

void Profiler::SetCounters(std::optional<MemoryCounters> counters) {
    State& s = S();
    s.pinned = counters;
    if (counters) s.current = *counters;
    // Unpinned, the next read samples the heap at once.
    s.sampled = counters.has_value();
}

void Profiler::Sample() {
    State& s = S();
    if (s.pinned) {
        s.current = *s.pinned;
    } else if (s.read || !s.sampled) {
        // mallinfo2 walks the heap's bins: only worth it when someone looks.
        s.current = HeapCounters();
    }
    s.sampled = true;
    s.read = false;
}

}  // namespace engine
