/*
 * Gives a test an engine in its start state and a private data directory. Construction installs
 * the manual clock, creates the directory and then resets; destruction resets while both still
 * exist, deletes the directory, and only then does the clock member go away. Step drives the frame
 * loop by hand.
 */
#include "engine/EngineTestScope.h"

#include <atomic>
#include <random>
#include <unistd.h>

#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/Device.h"
#include "engine/FrameLoop.h"
#include "engine/ImmediateGui.h"
#include "engine/Input.h"
#include "engine/Layers.h"
#include "engine/MainThreadQueue.h"
#include "engine/Physics.h"
#include "engine/PlayerPrefs.h"
#include "engine/Profiler.h"
#include "engine/Resources.h"
#include "engine/Shader.h"
#include "engine/WallClock.h"
#include "engine/detail/World.h"
#include "engine/render/Light.h"

namespace engine {

namespace detail {
void ResetFrameLoop();
}

namespace {
std::filesystem::path MakeTempDir() {
    static std::atomic<int> counter{0};
    auto base = std::filesystem::temp_directory_path();
    std::random_device rd;
    // create_directory returns false for a name already taken, which leads to another try with a
    // new counter and random part; other failures throw at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto dir = base / ("tideshell-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
                           std::to_string(rd() % 100000));
        if (std::filesystem::create_directory(dir)) return dir;
    }
    throw std::runtime_error("EngineTestScope: cannot create a temporary directory");
}
}  // namespace

EngineTestScope::EngineTestScope() : clock_(0.0), dataDir_(MakeTempDir()) { ResetEngine(dataDir_); }

EngineTestScope::~EngineTestScope() {
    ResetEngine(dataDir_);
    // With an error code, a failed removal doesn't throw out of the destructor, which would end
    // the process.
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
}

void EngineTestScope::ResetEngine(const std::filesystem::path& dataDir) {
    MainThreadQueue::BindToCurrentThread();
    // A save still running would write into the next test's directory.
    PlayerPrefs::WaitForPendingSaves();
    // Jobs of the previous test must not run in the next one.
    while (MainThreadQueue::Pending() > 0) MainThreadQueue::Drain();
    detail::World::Get().Reset();
    Input::Reset();
    Application::Reset();
    Screen::Reset();
    WallClock::Reset();
    DevicePlatform::Reset();
    SystemInfo::Reset();
    Handheld::Reset();
    Clipboard::Reset();
    // Set after Application::Reset, so that reset can't replace it, and before Reload, so the
    // preferences are read with the new path in force.
    Application::SetPersistentDataPath(dataDir);
    PlayerPrefs::Reload();
    Resources::SetRoot(Resources::DefaultRoot());
    LayerMask::ResetTable();
    ImmediateGui::Reset();
    Profiler::SetCounters(std::nullopt);
    detail::ResetFrameLoop();
    detail::ResetPhysics();
    detail::ResetRenderPhase();
    detail::ResetShaders();
    detail::ResetRenderSettings();
}

void EngineTestScope::Step(double seconds) {
    clock_.Advance(seconds);
    FrameLoop::RunFrame();
}

// StepFrames(3, 0.5) moves the clock 1.5 s over three frames; zero or a negative count does
// nothing.
void EngineTestScope::StepFrames(int frames, double secondsEach) {
    for (int i = 0; i < frames; ++i) Step(secondsEach);
}

}  // namespace engine
