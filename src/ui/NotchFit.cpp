/*
 * Shifts the configured edge elements once per component, on the first frame or on request.
 * Initialize stores the status bar height in an offset that the components share, then ApplyFit
 * converts it to canvas units and picks the side from the current screen orientation.
 * curScreenOrientation marks the fit as applied and is not a reading of the device.
 */
#include "ui/NotchFit.h"

#include <algorithm>

#include "core/AndroidSide.h"
#include "core/SysDefines.h"
#include "engine/Device.h"
#include "engine/Log.h"

namespace tideshell {
namespace {

// Device pixels per canvas unit, as the canvas adapter scales the root.
float CanvasScale() {
    const float w = static_cast<float>(engine::Screen::width());
    const float h = static_cast<float>(engine::Screen::height());
    // A size of zero gives 1, so ApplyFit does not divide by zero. A 1280 x 720 screen on a 1920 x
    // 1080 canvas gives 0.667, so a 60 pixel bar becomes 90 units.
    if (w <= 0 || h <= 0 || SysDefines::WIDTH <= 0 || SysDefines::HEIGHT <= 0) return 1;
    return std::min(w / SysDefines::WIDTH, h / SysDefines::HEIGHT);
}

// The status bar height in device pixels; none on an emulator or when the
// device side cannot answer.
int StatusBarHeight() {
    try {
        return AndroidSide::IsEmulator() ? 0 : AndroidSide::GetTopStatusBarHeight();
    } catch (const engine::DevicePlatformError& e) {
        engine::Log::Warning(std::string("NotchFit: the device side did not answer the status bar height: ") + e.what());
        return 0;
    }
}

void Move(const std::vector<engine::Ref<engine::RectTransform>>& elements, engine::Vector2 by) {
    for (const auto& element : elements)
        if (element) element->SetAnchoredPosition(element->anchoredPosition() + by);
}

}  // namespace

void NotchFit::Initialize() {
    if (isInitialized) return;
    // Set before the query, so a failed answer is not asked for again on the next frame.
    isInitialized = true;
    const int height = StatusBarHeight();
    notchFitOffsetX = {static_cast<float>(height), 0};
    ApplyFit();
}

void NotchFit::ApplyFit() {
    if (notchFitOffsetX == engine::Vector2{} && notchFitOffsetY == engine::Vector2{}) return;
    if (curScreenOrientation == engine::ScreenOrientation::LandscapeLeft) return;
    const float scale = CanvasScale();
    const engine::Vector2 offset = notchFitOffsetX / scale;
    if (engine::Screen::orientation() == engine::ScreenOrientation::LandscapeRight) {
        Move(rightElements, -offset);
    } else {
        Move(leftElements, offset);
    }
    Move(bottomElements, notchFitOffsetY / scale);
    curScreenOrientation = engine::ScreenOrientation::LandscapeLeft;
}

}  // namespace tideshell
