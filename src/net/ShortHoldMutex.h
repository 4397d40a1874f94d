#pragma once
// A mutex for critical sections of a microsecond or so between two threads
// that both stay busy (the socket thread appending a read, the main thread
// cutting frames): a taker first retries for about as long as such a hold
// lasts, and sleeps only when the holder takes longer. A plain mutex sleeps
// at once, and on a virtual machine the wake-up costs tens of microseconds,
// far more than the hold it waited for.
#include <mutex>

#include "basic/CpuRelax.h"

namespace tideshell {

class ShortHoldMutex {
public:
    void lock() {
        for (int attempt = 0; attempt < kAttemptsBeforeSleeping; ++attempt) {
            if (mutex_.try_lock()) return;
            CpuRelax();
        }
        mutex_.lock();
    }
    bool try_lock() { return mutex_.try_lock(); }
    void unlock() { mutex_.unlock(); }

private:
    // With the pause between attempts, a few microseconds in all.
    static constexpr int kAttemptsBeforeSleeping = 100;

    std::mutex mutex_;
};

}  // namespace tideshell
