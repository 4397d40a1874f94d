/*
 * Turns drags, glides and normalised positions into changes of the content's anchored position.
 * Both routes start from Measure, which puts content and view in one coordinate space. MoveContent
 * serves drags and glides and clamps to the bounds, while SetNormalizedPosition places the content
 * without a clamp. During a drag LateUpdate samples the content's speed, so that the glide after
 * OnEndDrag starts from it.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Time.h"

namespace engine {
namespace {

float& Axis(Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
float Axis(const Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }

// Below this speed (units per second) a glide stops.
constexpr float kRestingSpeed = 1.0f;

}  // namespace

void ScrollRect::DescribeType(ComponentTypeBuilder<ScrollRect>& type) {
    type.Field("content", &ScrollRect::content_)
        .Field("viewport", &ScrollRect::viewport_)
        .Field("horizontal", &ScrollRect::horizontal_)
        .Field("vertical", &ScrollRect::vertical_)
        .Field("inertia", &ScrollRect::inertia_)
        .Field("decelerationRate", &ScrollRect::decelerationRate_);
}

Ref<RectTransform> ScrollRect::viewport() const {
    if (viewport_) return viewport_;
    return Ref<RectTransform>(dynamic_cast<RectTransform*>(&owner().transformRef()));
}

bool ScrollRect::Measure(int axis, Extent& extent) const {
    const auto view = viewport();
    if (!content_ || !view) return false;
    const Rect contentRect = content_->rect();
    const Rect viewRect = view->rect();
    const Vector3 local = content_->localPosition();
    // rect() is relative to the content's own origin, so localPosition is added to reach viewport
    // space: a position of 20 and a rect starting at -100 give an edge at -80.
    extent.contentMin = (axis == 0 ? local.x + contentRect.x : local.y + contentRect.y);
    extent.contentSize = Axis(contentRect.size(), axis);
    extent.viewMin = Axis(viewRect.min(), axis);
    extent.viewSize = Axis(viewRect.size(), axis);
    return true;
}

float ScrollRect::NormalizedPosition(int axis) const {
    Extent e;
    if (!Measure(axis, e) || e.contentSize - e.viewSize <= 0) return Axis(setPosition_, axis);
    // With a view from -50 to 50 and content 300 wide, 200 units are hidden; a content edge at
    // -150 gives (-50 + 150) / 200 = 0.5.
    return (e.viewMin - e.contentMin) / (e.contentSize - e.viewSize);
}

void ScrollRect::SetNormalizedPosition(int axis, float value) {
    if (std::isnan(value)) return;
    // Stored before the early returns below, which would otherwise lose the value.
    Axis(setPosition_, axis) = value;
    Extent e;
    if (!Measure(axis, e)) return;
    const float hidden = e.contentSize - e.viewSize;
    if (hidden <= 0) return;
    const float wantedMin = e.viewMin - value * hidden;
    const float delta = wantedMin - e.contentMin;
    if (std::abs(delta) < 1e-4f) return;
    Vector2 anchored = content_->anchoredPosition();
    Axis(anchored, axis) += delta;
    content_->SetAnchoredPosition(anchored);
    onValueChanged.Raise(normalizedPosition());
}

void ScrollRect::SetNormalizedPosition(Vector2 value) {
    SetNormalizedPosition(0, value.x);
    SetNormalizedPosition(1, value.y);
}

void ScrollRect::MoveContent(Vector2 delta) {
    if (!content_) return;
    Vector2 anchored = content_->anchoredPosition();
    bool moved = false;
    for (int axis = 0; axis < 2; ++axis) {
        if (!(axis == 0 ? horizontal_ : vertical_)) continue;
        Extent e;
        if (!Measure(axis, e)) continue;
        // The content's min edge may lie between the view's min edge and the
        // point where its max edge meets the view's max edge.
        const float lowest = std::min(e.viewMin, e.viewMin + e.viewSize - e.contentSize);
        // For a view from -50 to 50 and content 300 wide the edge may go from -250 to -50. For
        // content smaller than the view the two ends swap, and min and max keep them in the order
        // std::clamp needs.
        const float highest = std::max(e.viewMin, e.viewMin + e.viewSize - e.contentSize);
        const float wantedMin = std::clamp(e.contentMin + Axis(delta, axis), lowest, highest);
        const float step = wantedMin - e.contentMin;
        // At a bound, or with no movement asked for on this axis, its velocity is cleared so the
        // glide does not keep pushing against the edge.
        if (step == 0) {
            Axis(velocity_, axis) = 0;
            continue;
        }
        Axis(anchored, axis) += step;
        moved = true;
    }
    if (!moved) return;
    content_->SetAnchoredPosition(anchored);
    onValueChanged.Raise(normalizedPosition());
}

void ScrollRect::OnBeginDrag(PointerEventData& eventData) {
    if (!isActiveAndEnabled() || !content_) return;
    dragging_ = true;
    velocity_ = {};
    pointerStart_ = eventData.position;
    contentStart_ = content_->anchoredPosition();
    lastContentPosition_ = contentStart_;
}

void ScrollRect::OnDrag(PointerEventData& eventData) {
    if (!dragging_ || !content_) return;
    // Worked out from the drag's start, not the last event, so a pointer that overshoots an edge
    // must come back by that much before the content moves again.
    const Vector2 wanted = contentStart_ + (eventData.position - pointerStart_);
    MoveContent(wanted - content_->anchoredPosition());
}

void ScrollRect::OnEndDrag(PointerEventData&) { dragging_ = false; }

void ScrollRect::LateUpdate() {
    if (!content_) return;
    const float dt = Time::unscaledDeltaTime();
    if (dragging_) {
        // The speed of the last frame of a drag carries into the glide.
        const Vector2 position = content_->anchoredPosition();
        if (dt > 0) velocity_ = (position - lastContentPosition_) / dt;
        lastContentPosition_ = position;
        return;
    }
    if (!inertia_ || dt <= 0) {
        velocity_ = {};
        return;
    }
    // Both axes must be slow; one fast axis keeps the glide going.
    if (std::abs(velocity_.x) < kRestingSpeed && std::abs(velocity_.y) < kRestingSpeed) {
        velocity_ = {};
        return;
    }
    // pow makes the slowdown independent of the frame rate: at a rate of 0.135, a speed of 1000
    // falls to 135 after one second however many frames that took.
    velocity_ = velocity_ * std::pow(decelerationRate_, dt);
    MoveContent(velocity_ * dt);
}

// Must list the same events that OnUIEvent switches on.
bool ScrollRect::HandlesUIEvent(UIEvent event) const {
    return event == UIEvent::BeginDrag || event == UIEvent::Drag || event == UIEvent::EndDrag ||
           event == UIEvent::InitializePotentialDrag;
}

void ScrollRect::OnUIEvent(UIEvent event, PointerEventData& eventData) {
    switch (event) {
    // Clears the glide before a drag has begun.
    case UIEvent::InitializePotentialDrag: velocity_ = {}; break;
    case UIEvent::BeginDrag: OnBeginDrag(eventData); break;
    case UIEvent::Drag: OnDrag(eventData); break;
    case UIEvent::EndDrag: OnEndDrag(eventData); break;
    default: break;
    }
}

}  // namespace engine
