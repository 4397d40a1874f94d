/*
 * Counts Update calls over a window of real time and shows the resulting rate through a GUI drawer
 * that is registered while the component is enabled. Start opens the first window and Update
 * closes it and opens the next. The drawn rate therefore changes once per window, while the memory
 * figures are read at every draw.
 */
#include "ui/FpsDisplayState.h"

#include <cmath>
#include <cstdio>

#include "engine/Application.h"
#include "engine/Profiler.h"
#include "engine/Time.h"

namespace tideshell {
namespace {

constexpr std::int64_t kMiB = 1048576;

std::string Mib(std::int64_t bytes) { return std::to_string(bytes / kMiB); }

}  // namespace

void FpsDisplayState::DescribeType(engine::ComponentTypeBuilder<FpsDisplayState>& type) {
    type.Field("ShowFPS", &FpsDisplayState::ShowFPS).Field("updateInterval", &FpsDisplayState::updateInterval);
}

void FpsDisplayState::OnEnable() {
    // The drawer captures this, so the handle must be reset when the component is disabled.
    drawer_ = engine::ImmediateGui::AddDrawer("FpsDisplayState", [this] { OnGUI(); });
}

void FpsDisplayState::Start() {
    lastInterval = engine::Time::realtimeSinceStartup();
    frames = 0;
}

void FpsDisplayState::Update() {
    ++frames;
    const float now = engine::Time::realtimeSinceStartup();
    if (now > lastInterval + updateInterval) {
        // Divides by the time that really passed, not by updateInterval: 7 frames in 0.112 s give
        // 62.5.
        fps = static_cast<float>(frames) / (now - lastInterval);
        frames = 0;
        lastInterval = now;
    }
}

std::string FpsDisplayState::Label() const {
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.0f", fps);
    return std::string("FPS:") + rate + "\nTotalAllocated:" + Mib(engine::Profiler::GetTotalAllocatedMemory()) +
           "MB\nTotalReserved:" + Mib(engine::Profiler::GetTotalReservedMemory()) +
           "MB\nUnusedReserved:" + Mib(engine::Profiler::GetTotalUnusedReservedMemory()) + "MB";
}

engine::Color FpsDisplayState::LabelColor() const {
    // Compares the unrounded rate: 30.4 reads "30" in green, exactly 30 is yellow.
    if (fps > 30) return kGreen;
    if (fps > 15) return kYellow;
    return kRed;
}

void FpsDisplayState::OnGUI() {
    if (!ShowFPS) return;
    engine::ImmediateGui::SetColor(LabelColor());
    engine::ImmediateGui::Label({static_cast<float>(engine::Screen::width()) - 200, 0, 200, 150}, Label());
}

}  // namespace tideshell
