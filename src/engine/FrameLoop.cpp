/*
 * Drives the engine one frame at a time and fills the time between frames with main-thread jobs.
 * RunUntilQuit alternates RunFrame and WaitForNextFrame, then calls Shutdown. Time and frame depth
 * live in the shared World, while system hooks and the quit latch live in a function-local static
 * here. AdvanceTime has to run first in a frame, since the fixed steps catch up with the time it
 * sets.
 */
#include "engine/FrameLoop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <stdexcept>

#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/Clock.h"
#include "engine/ImmediateGui.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/MainThreadQueue.h"
#include "engine/Physics.h"
#include "engine/PlayerPrefs.h"
#include "engine/Profiler.h"
#include "engine/WorkerPool.h"
#include "engine/detail/World.h"
#include "engine/ui/Graphic.h"

namespace engine {
namespace {

struct Hook {
    std::string name;
    std::function<void()> run;
};

struct Hooks {
    std::map<int, Hook> hooks;  // by id: registration order
    // Starts at 1 because a HookHandle uses 0 for "holds nothing". Ids are not reused, so a stale
    // id can't reach a newer hook.
    int nextId = 1;
    bool quitDone = false;
};

Hooks& H() {
    static Hooks hooks;
    return hooks;
}

// Real time follows the clock, while game time is capped and then scaled. With maximumDeltaTime
// 0.1 and timeScale 0.5, a 2 s stall adds 2 to realtime, 0.1 to unscaledTime and 0.05 to time.
void AdvanceTime() {
    auto& t = detail::World::Get().time;
    t.realtime = Clock::Current().Seconds() - t.startSeconds;
    // A clock that was set back counts as no time passed, so deltas are not negative from it.
    double elapsed = std::max(0.0, t.realtime - t.lastRealtime);
    t.lastRealtime = t.realtime;
    t.unscaledDeltaTime = static_cast<float>(std::min<double>(elapsed, t.maximumDeltaTime));
    t.deltaTime = t.unscaledDeltaTime * t.timeScale;
    t.time += t.deltaTime;
    t.unscaledTime += t.unscaledDeltaTime;
    ++t.frameCount;
}

void RunSystemHooks() {
    // Over the ids present now: hooks added meanwhile wait for the next
    // frame, removed ones are skipped.
    std::vector<int> ids;
    for (auto& [id, hook] : H().hooks) ids.push_back(id);
    for (int id : ids) {
        auto it = H().hooks.find(id);
        if (it == H().hooks.end()) continue;
        auto run = it->second.run;  // the hook may remove itself
        try {
            run();
        } catch (const std::exception& e) {
            Log::Exception(e, "system hook " + it->second.name);
        }
    }
}

// With fixedDeltaTime 0.02 and time at 0.05, steps run at 0.02 and 0.04; the next would end at
// 0.06, so the remaining 0.01 waits for a later frame. The small tolerance keeps rounding from
// delaying a step that is exactly due.
void RunFixedSteps() {
    auto& t = detail::World::Get().time;
    // Bounded by maximumDeltaTime / fixedDeltaTime steps per frame.
    while (t.fixedTime + t.fixedDeltaTime <= t.time + 1e-9) {
        t.fixedTime += t.fixedDeltaTime;
        t.inFixedStep = true;
        detail::WalkBehaviours(detail::Lifecycle::Hook::FixedUpdate);
        detail::RunPhysicsStep();
        t.inFixedStep = false;
    }
}

// With now set, the save happens in this call; otherwise it is handed to the background. An
// exception raised here is logged, so it stops neither the loop nor shutdown.
void SavePreferences(bool now) {
    if (!PlayerPrefs::dirty()) return;
    try {
        if (now)
            PlayerPrefs::Save();
        else
            PlayerPrefs::SaveInBackground();
    } catch (const std::exception& e) {
        Log::Error(std::string("PlayerPrefs: saving failed: ") + e.what());
    }
}

// Lowers the depth even when a frame throws; otherwise each later RunFrame would be refused as
// nested.
struct FrameGuard {
    detail::World& w;
    explicit FrameGuard(detail::World& world) : w(world) { ++w.frameDepth; }
    ~FrameGuard() { --w.frameDepth; }
};

}  // namespace

FrameLoop::HookHandle& FrameLoop::HookHandle::operator=(HookHandle&& o) noexcept {
    // Without this test, assigning a handle to itself would unregister its own hook.
    if (this != &o) {
        Reset();
        id_ = o.id_;
        o.id_ = 0;
    }
    return *this;
}

void FrameLoop::HookHandle::Reset() {
    if (id_) H().hooks.erase(id_);
    id_ = 0;
}

// The hook lives as long as the returned handle, so dropping the result removes it at once.
FrameLoop::HookHandle FrameLoop::AddSystemHook(std::string name, std::function<void()> hook) {
    int id = H().nextId++;
    H().hooks[id] = Hook{std::move(name), std::move(hook)};
    return HookHandle(id);
}

std::vector<std::string> FrameLoop::SystemHookNames() {
    std::vector<std::string> names;
    for (auto& [id, hook] : H().hooks) names.push_back(hook.name);
    return names;
}

bool FrameLoop::InFrame() { return detail::World::Get().frameDepth > 0; }

void FrameLoop::RunFrame() {
    detail::World& w = detail::World::Get();
    if (w.frameDepth > 0) throw std::logic_error("FrameLoop::RunFrame called from inside a frame");
    {
        FrameGuard guard(w);
        AdvanceTime();
        MainThreadQueue::Drain();
        Input::BeginFrame();
        RunSystemHooks();
        detail::RunStarts();
        detail::WalkBehaviours(detail::Lifecycle::Hook::Update);
        detail::RunRoutines();
        detail::WalkBehaviours(detail::Lifecycle::Hook::LateUpdate);
        RunFixedSteps();
        detail::RebuildDirtyGraphics();
        detail::RunRenderPhase();
        Profiler::Sample();
        ImmediateGui::RunPass();
        w.FlushDestroys();
    }
    // Outside the frame guard: the load itself is no longer deferred.
    detail::RunPendingSceneLoad();
    // Handles destroys queued since the flush inside the frame, including those from the scene
    // load.
    w.FlushDestroys();
    w.CompactBehaviours();
    SavePreferences(false);
}

int FrameLoop::WaitForNextFrame(double nextFrameSeconds) {
    using std::chrono::steady_clock;
    const auto quitting = [] { return Application::quitRequested(); };
    auto* manual = dynamic_cast<ManualClock*>(&Clock::Current());
    if (!manual) {
        // A frame that overran gives zero rather than a negative wait, so the deadline is now.
        const double left = std::max(0.0, nextFrameSeconds - Clock::Current().Seconds());
        const auto deadline =
            steady_clock::now() + std::chrono::duration_cast<steady_clock::duration>(std::chrono::duration<double>(left));
        return MainThreadQueue::RunUntil(deadline, quitting);
    }
    // Woken by posts; a worker job that posts nothing ends unannounced, so
    // the pool is looked at again every millisecond.
    const auto limit = steady_clock::now() + std::chrono::seconds(5);
    const auto settled = [] { return MainThreadQueue::Pending() == 0 && WorkerPool::Shared().Idle(); };
    int ran = 0;
    while (!quitting() && steady_clock::now() < limit) {
        ran += MainThreadQueue::RunUntil(steady_clock::now() + std::chrono::milliseconds(1),
                                         [&] { return quitting() || settled(); });
        if (settled()) break;
    }
    // Only moves forward: if a job already set the clock past the target, that time stands. This
    // also runs when the wait ended because of a quit.
    if (manual->Seconds() < nextFrameSeconds) manual->Set(nextFrameSeconds);
    return ran;
}

long long FrameLoop::RunUntilQuit(long long maxFrames) {
    H().quitDone = false;
    long long frames = 0;
    while (!Application::quitRequested() && (maxFrames < 0 || frames < maxFrames)) {
        // Taken before the frame so its own duration counts: at 30 fps a 10 ms frame leaves about
        // 23 ms to wait.
        const double start = Clock::Current().Seconds();
        RunFrame();
        ++frames;
        // Skips the wait after the last frame. With maxFrames 0 the loop body never runs, yet
        // Shutdown still does.
        if (Application::quitRequested() || frames == maxFrames) break;
        const int fps = Application::targetFrameRate() > 0 ? Application::targetFrameRate() : 30;
        WaitForNextFrame(start + 1.0 / fps);
    }
    Shutdown();
    return frames;
}

void FrameLoop::Shutdown() {
    if (H().quitDone) return;
    // Set before the quit handlers run, so a handler that calls Shutdown returns at once instead
    // of recursing.
    H().quitDone = true;
    detail::CallApplicationQuit();
    SavePreferences(true);
    // Background saves started by earlier frames must end before the process may exit.
    PlayerPrefs::WaitForPendingSaves();
}

namespace detail {
// Lets a new run (tests) quit again.
void ResetFrameLoop() { H().quitDone = false; }
}  // namespace detail

}  // namespace engine
