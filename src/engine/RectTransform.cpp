/*
 * Turns anchors, pivot, anchored position and size delta into a rect and a local position. The
 * size is not stored: rect() works it out from the parent's rect, climbing until a parent is no
 * RectTransform. Setters store their values and end in Relayout, which writes the local position
 * and passes the change down to rect children. OnLocalPositionSet runs the same sum backwards, so
 * a position set directly ends up in the anchored position.
 */
#include "engine/RectTransform.h"

#include "engine/GameObject.h"

namespace engine {

Rect RectTransform::ParentRect() const {
    if (auto* parentRect = dynamic_cast<const RectTransform*>(ParentPtr())) return parentRect->rect();
    return {};
}

Rect RectTransform::rect() const {
    Vector2 parentSize = ParentRect().size();
    // A parent 800 wide, anchors at 0.25 and 0.75 and a size delta of -20 give 400 - 20 = 380;
    // with pivot 0.5 the rect then starts at x = -190.
    Vector2 size = Vector2::Scale(parentSize, anchorMax_ - anchorMin_) + sizeDelta_;
    return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

void RectTransform::Relayout() {
    if (relayingOut_) return;
    relayingOut_ = true;
    Rect parent = ParentRect();
    Vector2 anchorAtPivot = anchorMin_ + Vector2::Scale(anchorMax_ - anchorMin_, pivot_);
    Vector2 reference = parent.min() + Vector2::Scale(parent.size(), anchorAtPivot);
    Vector2 local = reference + anchoredPosition_;
    localPosition_.x = local.x;
    localPosition_.y = local.y;
    for (int i = 0; i < childCount(); ++i)
        if (auto* child = dynamic_cast<RectTransform*>(&ChildAt(i))) child->Relayout();
    // Cleared before the callbacks, so a component that changes this rect from its callback gets a
    // new layout instead of being ignored. The rect children are already placed by then.
    relayingOut_ = false;
    for (const auto& c : owner().GetComponents()) c->OnRectTransformDimensionsChange();
}

void RectTransform::OnLocalPositionSet() {
    if (relayingOut_) return;
    Rect parent = ParentRect();
    Vector2 anchorAtPivot = anchorMin_ + Vector2::Scale(anchorMax_ - anchorMin_, pivot_);
    Vector2 reference = parent.min() + Vector2::Scale(parent.size(), anchorAtPivot);
    anchoredPosition_ = Vector2(localPosition_.x, localPosition_.y) - reference;
}

void RectTransform::OnHierarchyChanged(bool worldPositionStays) {
    // Kept world placement: the anchored position follows; otherwise the
    // anchored position is kept and the placement follows the new parent.
    if (worldPositionStays)
        OnLocalPositionSet();
    else
        Relayout();
}

void RectTransform::SetAnchorMin(Vector2 v) {
    anchorMin_ = v;
    Relayout();
}
void RectTransform::SetAnchorMax(Vector2 v) {
    anchorMax_ = v;
    Relayout();
}
void RectTransform::SetPivot(Vector2 v) {
    pivot_ = v;
    Relayout();
}
void RectTransform::SetAnchoredPosition(Vector2 v) {
    anchoredPosition_ = v;
    Relayout();
}
void RectTransform::SetSizeDelta(Vector2 v) {
    sizeDelta_ = v;
    Relayout();
}

Vector2 RectTransform::offsetMin() const { return anchoredPosition_ - Vector2::Scale(sizeDelta_, pivot_); }

Vector2 RectTransform::offsetMax() const {
    return anchoredPosition_ + Vector2::Scale(sizeDelta_, Vector2::one() - pivot_);
}

void RectTransform::SetOffsetMin(Vector2 v) {
    Vector2 offset = v - offsetMin();
    sizeDelta_ = sizeDelta_ - offset;
    // Shifts the position just enough to hold the opposite corner. With size delta 100, pivot 0.5
    // and position 0, moving the offset from -50 to -30 gives size delta 80 and position 10, so
    // offsetMax stays 50.
    anchoredPosition_ = anchoredPosition_ + Vector2::Scale(offset, Vector2::one() - pivot_);
    Relayout();
}

void RectTransform::SetOffsetMax(Vector2 v) {
    Vector2 offset = v - offsetMax();
    sizeDelta_ = sizeDelta_ + offset;
    anchoredPosition_ = anchoredPosition_ + Vector2::Scale(offset, pivot_);
    Relayout();
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    Vector2 parentSize = ParentRect().size();
    // The stretch between the anchors already supplies part of the size, so only the rest is
    // stored: for 300 under a parent 800 wide with anchors half of it apart, 300 - 400 = -100.
    if (axis == Axis::Horizontal)
        sizeDelta_.x = size - parentSize.x * (anchorMax_.x - anchorMin_.x);
    else
        sizeDelta_.y = size - parentSize.y * (anchorMax_.y - anchorMin_.y);
    Relayout();
}

void RectTransform::GetWorldCorners(Vector3 corners[4]) const {
    Rect r = rect();
    Matrix4x4 m = localToWorldMatrix();
    corners[0] = m.MultiplyPoint3x4({r.x, r.y, 0});
    corners[1] = m.MultiplyPoint3x4({r.x, r.y + r.height, 0});
    corners[2] = m.MultiplyPoint3x4({r.x + r.width, r.y + r.height, 0});
    corners[3] = m.MultiplyPoint3x4({r.x + r.width, r.y, 0});
}

}  // namespace engine
