#pragma once
// RectTransform: a Transform placed by a rectangle relative to its parent's
// rectangle (the UI layer's placement).
//
//   rect size     = parent rect size * (anchorMax - anchorMin) + sizeDelta
//   rect          = (-pivot * size, size), in local space around the pivot
//   local x, y    = parent reference point + anchoredPosition, where the
//                   reference point lies between the anchors at the pivot
//                   ratio inside the parent's rect
// A parent that is no RectTransform counts as a rect of size zero around its
// origin. Changing a rect moves the rect children with it and tells the
// components of each moved object (OnRectTransformDimensionsChange). Main
// thread only.
#include "engine/Transform.h"

namespace engine {

class RectTransform final : public Transform {
    ENGINE_COMPONENT(RectTransform, Transform)
public:
    enum class Axis { Horizontal, Vertical };

    RectTransform() = default;

    Vector2 anchorMin() const { return anchorMin_; }
    void SetAnchorMin(Vector2 v);
    Vector2 anchorMax() const { return anchorMax_; }
    void SetAnchorMax(Vector2 v);
    Vector2 pivot() const { return pivot_; }
    void SetPivot(Vector2 v);
    Vector2 anchoredPosition() const { return anchoredPosition_; }
    void SetAnchoredPosition(Vector2 v);
    Vector2 sizeDelta() const { return sizeDelta_; }
    void SetSizeDelta(Vector2 v);
    // Offsets of the rect's corners from the anchors.
    Vector2 offsetMin() const;
    Vector2 offsetMax() const;
    void SetOffsetMin(Vector2 v);
    void SetOffsetMax(Vector2 v);
    // Sets sizeDelta so the rect has that size along one axis.
    void SetSizeWithCurrentAnchors(Axis axis, float size);

    Rect rect() const;
    // Corners in world space: bottom left, top left, top right, bottom right.
    void GetWorldCorners(Vector3 corners[4]) const;

protected:
    void OnLocalPositionSet() override;
    void OnHierarchyChanged(bool worldPositionStays) override;

private:
    Rect ParentRect() const;
    // Recomputes local x, y from the anchors and tells rect children.
    void Relayout();
    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 anchoredPosition_{};
    Vector2 sizeDelta_{100, 100};
    bool relayingOut_ = false;
};

}  // namespace engine
