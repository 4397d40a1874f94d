#pragma once
// CanvasScaler: how a root canvas scales to the screen. Headless, it only
// keeps the designer's settings and answers the scale factor for a screen
// size. Main thread only.
#include <algorithm>
#include <cmath>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class CanvasScaler : public Behaviour {
    ENGINE_COMPONENT(CanvasScaler, Behaviour)
public:
    enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1, ConstantPhysicalSize = 2 };

    CanvasScaler() = default;

    ScaleMode uiScaleMode() const { return uiScaleMode_; }
    void SetUiScaleMode(ScaleMode mode) { uiScaleMode_ = mode; }
    Vector2 referenceResolution() const { return referenceResolution_; }
    void SetReferenceResolution(Vector2 resolution) { referenceResolution_ = resolution; }
    // 0 matches the width, 1 the height, in between blends them.
    float matchWidthOrHeight() const { return matchWidthOrHeight_; }
    void SetMatchWidthOrHeight(float match) { matchWidthOrHeight_ = std::clamp(match, 0.0f, 1.0f); }
    float scaleFactor() const { return scaleFactor_; }
    void SetScaleFactor(float factor) { scaleFactor_ = factor; }

    // Canvas scale for a screen of that size (logarithmic blend of the width
    // and height ratios when scaling with the screen).
    float ScaleFor(Vector2 screen) const {
        if (uiScaleMode_ != ScaleMode::ScaleWithScreenSize || referenceResolution_.x <= 0 ||
            referenceResolution_.y <= 0 || screen.x <= 0 || screen.y <= 0)
            return scaleFactor_;
        float w = std::log2(screen.x / referenceResolution_.x);
        float h = std::log2(screen.y / referenceResolution_.y);
        return std::exp2(w + (h - w) * matchWidthOrHeight_);
    }

    static void DescribeType(ComponentTypeBuilder<CanvasScaler>& type) {
        type.Field("uiScaleMode", &CanvasScaler::uiScaleMode_)
            .Field("referenceResolution", &CanvasScaler::referenceResolution_)
            .Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight_)
            .Field("scaleFactor", &CanvasScaler::scaleFactor_);
    }

private:
    ScaleMode uiScaleMode_ = ScaleMode::ConstantPixelSize;
    Vector2 referenceResolution_{1280, 720};
    float matchWidthOrHeight_ = 0;
    float scaleFactor_ = 1;
};

}  // namespace engine
