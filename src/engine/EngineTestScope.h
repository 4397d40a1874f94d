#pragma once
// A clean engine for one test: installs a ManualClock at 0, tears every
// object down without hooks, and resets scenes, time, input, application
// facts (the persistent data path becomes a fresh temporary directory), the
// preferences store, the resources root (the checkout's resources/), the
// layer table, the main-thread queue, the immediate-mode GUI's drawers and
// records, and pinned memory counters. The destructor does the same reset
// again, removes the temporary directory and puts the previous clock back.
// System hooks are left alone (their owners hold RAII handles).
// Main thread; one scope at a time.
#include <filesystem>

#include "engine/Clock.h"

namespace engine {

class EngineTestScope {
public:
    EngineTestScope();
    ~EngineTestScope();
    EngineTestScope(const EngineTestScope&) = delete;
    EngineTestScope& operator=(const EngineTestScope&) = delete;

    ManualClock& clock() { return clock_.clock(); }
    const std::filesystem::path& dataDir() const { return dataDir_; }

    // Advances the clock by seconds, then runs one frame.
    void Step(double seconds = 1.0 / 30.0);
    void StepFrames(int frames, double secondsEach = 1.0 / 30.0);

    // The reset alone (without a clock of its own).
    static void ResetEngine(const std::filesystem::path& dataDir);

private:
    ScopedManualClock clock_;
    std::filesystem::path dataDir_;
};

}  // namespace engine
