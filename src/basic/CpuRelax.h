#pragma once
// A spin-wait hint between polls: lets the sibling hardware thread run and
// eases the exit from the loop.

namespace tideshell {

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

}  // namespace tideshell
