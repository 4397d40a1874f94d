#pragma once
// HoleImage: a mask image that catches every touch except those inside its
// holes: one circle (SetHole) or one or two rectangles (SetHoleRect).
// Positions are local to the image's rectangle, measured from its centre.
// The event system asks IsRaycastLocationValid for every pointer test:
// false lets the point through to what lies below.
//
// The shape is also kept normalised to the image (0..1 across it) for the
// hole shader: the circle as (centre x, centre y, radius, aspect) and the
// rectangles as (left, bottom, right, top), with rectForm telling which
// form is on. An image of zero size normalises to zeros, never NaN.
// Main thread only.
#include "engine/Math.h"
#include "engine/ui/Controls.h"
#include "engine/ui/RaycastFilter.h"
#include "ui/GameDefine.h"

namespace tideshell {

class HoleImage final : public engine::RawImage, public engine::ICanvasRaycastFilter {
    ENGINE_COMPONENT(HoleImage, engine::RawImage)
public:
    HoleImage() = default;

    void SetHole(engine::Vector2 vPoint, float fRadius);
    void SetHoleRect(engine::Vector2 vPoint, float fw, float fh);
    void SetHoleRect(engine::Vector2 vPoint, float fw, float fh, engine::Vector2 vPoint1, float fw1, float fh1);

    bool IsRaycastLocationValid(engine::Vector2 screenPoint, const engine::Camera* eventCamera) const override;

    engine::Vector4 holeCircle() const { return holeCircle_; }
    engine::Vector4 holeRect() const { return holeRect_; }
    engine::Vector4 holeRect1() const { return holeRect1_; }
    bool rectForm() const { return rectForm_; }

    engine::Vector2 mvCirclePoint = GameDefine::VECTOR2_MAX;
    engine::Vector2 mvCirclePoint1 = GameDefine::VECTOR2_MAX;
    float mfRadius = 0;
    float mfWidth = 0;
    float mfHeight = 0;
    float mfWidth1 = 0;
    float mfHeight1 = 0;

private:
    engine::Vector2 ImageSize() const;
    engine::Vector4 NormalisedRect(engine::Vector2 point, float fw, float fh) const;

    engine::Vector4 holeCircle_{};
    engine::Vector4 holeRect_{};
    engine::Vector4 holeRect1_{};
    bool rectForm_ = false;
};

}  // namespace tideshell
