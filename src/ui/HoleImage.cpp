/*
 * Keeps each hole twice: in local units for the touch test and normalised for drawing. The setters
 * normalise with the image size at the time of the call, so a resize needs the hole set again.
 * SetHole zeroes mfWidth and SetHoleRect zeroes mfRadius, which is how the touch test knows the
 * shape.
 */
#include "ui/HoleImage.h"

#include <cmath>

#include "engine/RectTransform.h"
#include "engine/RectTransformUtility.h"

namespace tideshell {

engine::Vector2 HoleImage::ImageSize() const {
    const auto* rect = dynamic_cast<const engine::RectTransform*>(transform().Get());
    return rect ? rect->rect().size() : engine::Vector2{};
}

engine::Vector4 HoleImage::NormalisedRect(engine::Vector2 point, float fw, float fh) const {
    const engine::Vector2 size = ImageSize();
    if (size.x <= 0 || size.y <= 0) return {};
    // For a 200x100 image, a 50x20 hole at (0, 0) gives left 0.375, bottom 0.4, right 0.625 and
    // top 0.6.
    const float left = point.x / size.x + 0.5f - fw / size.x * 0.5f;
    const float bottom = point.y / size.y + 0.5f - fh / size.y * 0.5f;
    return {left, bottom, left + fw / size.x, bottom + fh / size.y};
}

void HoleImage::SetHole(engine::Vector2 vPoint, float fRadius) {
    mfWidth = 0;
    mvCirclePoint = vPoint;
    mfRadius = fRadius;
    const engine::Vector2 size = ImageSize();
    // The radius is divided by the width alone: radius 20 on 200x100 gives 0.1 with aspect 2.
    holeCircle_ = size.x > 0 && size.y > 0
                      ? engine::Vector4{vPoint.x / size.x + 0.5f, vPoint.y / size.y + 0.5f, fRadius / size.x, size.x / size.y}
                      : engine::Vector4{};
    rectForm_ = false;
}

void HoleImage::SetHoleRect(engine::Vector2 vPoint, float fw, float fh) {
    mfRadius = 0;
    mvCirclePoint = vPoint;
    mfWidth = fw;
    mfHeight = fh;
    holeRect_ = NormalisedRect(vPoint, fw, fh);
    rectForm_ = true;
}

void HoleImage::SetHoleRect(engine::Vector2 vPoint, float fw, float fh, engine::Vector2 vPoint1, float fw1, float fh1) {
    SetHoleRect(vPoint, fw, fh);
    mvCirclePoint1 = vPoint1;
    mfWidth1 = fw1;
    mfHeight1 = fh1;
    holeRect1_ = NormalisedRect(vPoint1, fw1, fh1);
}

bool HoleImage::IsRaycastLocationValid(engine::Vector2 screenPoint, const engine::Camera* eventCamera) const {
    const auto* rect = dynamic_cast<const engine::RectTransform*>(transform().Get());
    if (!rect) return true;
    engine::Vector2 local{};
    if (!engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*rect, screenPoint, eventCamera, local))
        return true;
    // The local point is relative to the pivot; subtracting the rectangle's centre puts it in the
    // setters' coordinates.
    const engine::Vector2 p = local - rect->rect().center();
    if (mfRadius > 0) {
        const engine::Vector2 d = p - mvCirclePoint;
        // A point exactly on the circle is caught, while one on a rectangle's edge below counts as
        // inside the hole.
        return std::sqrt(d.x * d.x + d.y * d.y) >= mfRadius;
    }
    if (mfWidth > 0) {
        if (std::abs(p.x - mvCirclePoint.x) <= mfWidth * 0.5f && std::abs(p.y - mvCirclePoint.y) <= mfHeight * 0.5f)
            return false;
        // VECTOR2_MAX means no second rectangle was ever set.
        if (!(mvCirclePoint1 == GameDefine::VECTOR2_MAX) && std::abs(p.x - mvCirclePoint1.x) <= mfWidth1 * 0.5f &&
            std::abs(p.y - mvCirclePoint1.y) <= mfHeight1 * 0.5f)
            return false;
    }
    return true;
}

}  // namespace tideshell
