#pragma once
// The frame loop host. RunFrame runs one frame in this order:
//   1. time advances (Time.h)
//   2. the main-thread queue is drained (MainThreadQueue)
//   3. input: what was injected becomes this frame's input (Input)
//   4. system hooks, in registration order (the shell's per-frame services)
//   5. Start of behaviours enabled since the last frame
//   6. Update
//   7. timed routines whose wait is over
//   8. LateUpdate
//   9. once per fixed step that scaled time has passed: FixedUpdate, then
//      the physics step (contacts found, their enter/stay/exit hooks,
//      physics/Physics.h)
//  10. UI meshes: the dirty graphics that are active and enabled rebuild
//      their meshes, mesh effects included (ui/Graphic.h)
//  11. render phase, per enabled camera in ascending depth: pre-render
//      listeners and OnPreRender, the camera's command lists stage by stage
//      (render/CommandBuffer.h), then OnRenderObject (Camera.h)
//  12. memory counters are sampled (Profiler)
//  13. GUI pass: the immediate-mode drawers (ImmediateGui)
//  14. deferred destroys, then a pending scene load
//  15. the preferences store is saved (on a worker) when it changed
// Between frames the loop waits in WaitForNextFrame, which runs main-thread
// jobs as they are posted: a chain of steps awaited one after another (each
// finishing on a worker or an I/O thread) completes within one frame's idle
// time instead of one step per frame. The frame's own order is unchanged;
// step 2 still drains what arrived while the frame ran.
// Main thread only; RunFrame is not re-entrant (throws std::logic_error).
#include <functional>
#include <string>
#include <vector>

namespace engine {

class FrameLoop {
public:
    // Keeps a system hook registered while alive (RAII); move-only.
    class HookHandle {
    public:
        HookHandle() = default;
        explicit HookHandle(int id) : id_(id) {}
        HookHandle(HookHandle&& o) noexcept : id_(o.id_) { o.id_ = 0; }
        HookHandle& operator=(HookHandle&& o) noexcept;
        HookHandle(const HookHandle&) = delete;
        HookHandle& operator=(const HookHandle&) = delete;
        ~HookHandle() { Reset(); }
        void Reset();
        bool active() const { return id_ != 0; }

    private:
        int id_ = 0;
    };

    // Runs hook every frame at step 4. A hook added during step 4 first runs
    // in the next frame; one removed during it does not run again. A
    // throwing hook is logged.
    [[nodiscard]] static HookHandle AddSystemHook(std::string name, std::function<void()> hook);
    static std::vector<std::string> SystemHookNames();

    static void RunFrame();
    static bool InFrame();

    // Waits, outside any frame, until the clock in force reads
    // nextFrameSeconds, running main-thread jobs as they are posted (see
    // MainThreadQueue::RunUntil); returns early once the application asked
    // to quit. With a ManualClock no time passes by itself: the jobs run
    // until the queue is empty and the shared worker pool is idle (at most
    // 5 s of real time, so a job waiting on the main thread cannot hang the
    // loop), then the clock is set forward to nextFrameSeconds. Jobs run
    // here see the engine as after the last frame: destroys they ask for are
    // flushed at the end of the next frame. Returns how many jobs ran.
    static int WaitForNextFrame(double nextFrameSeconds);

    // Runs frames until the application asked to quit (Application::Quit)
    // or maxFrames ran (-1: no limit), one frame per 1/targetFrameRate
    // seconds (30 when unset), waiting between them in WaitForNextFrame.
    // Then Shutdown. Returns the number of frames run.
    static long long RunUntilQuit(long long maxFrames = -1);
    // OnApplicationQuit on every awake behaviour, then the preferences are
    // saved. Runs once per quit request or RunUntilQuit.
    static void Shutdown();
};

}  // namespace engine
