#include "engine/Profiler.h"

#include <malloc.h>

namespace engine {
namespace {

struct State {
    MemoryCounters current;
    std::optional<MemoryCounters> pinned;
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

}  // namespace

std::int64_t Profiler::GetTotalAllocatedMemory() { return S().current.allocated; }
std::int64_t Profiler::GetTotalReservedMemory() { return S().current.reserved; }
std::int64_t Profiler::GetTotalUnusedReservedMemory() { return S().current.unusedReserved; }

void Profiler::SetCounters(std::optional<MemoryCounters> counters) {
    S().pinned = counters;
    if (counters) S().current = *counters;
}

void Profiler::Sample() { S().current = S().pinned ? *S().pinned : HeapCounters(); }

}  // namespace engine
