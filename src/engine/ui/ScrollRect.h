#pragma once
// ScrollRect: a viewport showing a part of a larger content rectangle, moved
// by dragging. The normalised positions say which part shows: 0 puts the
// content's left (bottom) edge at the viewport's, 1 its right (top) edge;
// they are not limited to 0..1 (recycling looping lists run past the ends).
// Where the content is larger than the viewport a position is read from
// where the content is; without content, or with content no larger than the
// viewport, there is nothing to scroll and the last position set reads back.
// Dragging is clamped to the content; with inertia the content glides on
// after the release, slowing by decelerationRate per second.
//
// The content must be a child of the viewport (the own rectangle when no
// viewport is set); scale and rotation between the two are not modelled.
// Drag entry points are public so that list items can forward their drags.
// Main thread only.
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/RectTransform.h"
#include "engine/ui/PointerEventData.h"

namespace engine {

class ScrollRect : public Behaviour, public IUIEventHandler {
    ENGINE_COMPONENT(ScrollRect, Behaviour)
public:
    ScrollRect() = default;

    Ref<RectTransform> content() const { return content_; }
    void SetContent(Ref<RectTransform> content) { content_ = std::move(content); }
    // The viewport, or the own rectangle when none is set.
    Ref<RectTransform> viewport() const;
    void SetViewport(Ref<RectTransform> viewport) { viewport_ = std::move(viewport); }
    bool horizontal() const { return horizontal_; }
    void SetHorizontal(bool value) { horizontal_ = value; }
    bool vertical() const { return vertical_; }
    void SetVertical(bool value) { vertical_ = value; }
    bool inertia() const { return inertia_; }
    void SetInertia(bool value) { inertia_ = value; }
    float decelerationRate() const { return decelerationRate_; }
    void SetDecelerationRate(float value) { decelerationRate_ = value; }
    Vector2 velocity() const { return velocity_; }
    void SetVelocity(Vector2 velocity) { velocity_ = velocity; }
    bool dragging() const { return dragging_; }

    float horizontalNormalizedPosition() const { return NormalizedPosition(0); }
    void SetHorizontalNormalizedPosition(float value) { SetNormalizedPosition(0, value); }
    float verticalNormalizedPosition() const { return NormalizedPosition(1); }
    void SetVerticalNormalizedPosition(float value) { SetNormalizedPosition(1, value); }
    Vector2 normalizedPosition() const { return {NormalizedPosition(0), NormalizedPosition(1)}; }
    void SetNormalizedPosition(Vector2 value);
    // Stops a glide.
    void StopMovement() { velocity_ = {}; }

    void OnBeginDrag(PointerEventData& eventData);
    void OnDrag(PointerEventData& eventData);
    void OnEndDrag(PointerEventData& eventData);

    // Raised with the normalised position whenever the content moved.
    Event<Vector2> onValueChanged{"ScrollRect.onValueChanged"};

    bool HandlesUIEvent(UIEvent event) const override;
    void OnUIEvent(UIEvent event, PointerEventData& eventData) override;

    static void DescribeType(ComponentTypeBuilder<ScrollRect>& type);

protected:
    void LateUpdate() override;

private:
    // Content and view extent along axis (0: x, 1: y), in viewport space.
    struct Extent {
        float contentMin = 0, contentSize = 0, viewMin = 0, viewSize = 0;
    };
    bool Measure(int axis, Extent& extent) const;
    float NormalizedPosition(int axis) const;
    void SetNormalizedPosition(int axis, float value);
    // Moves the content by delta along the enabled axes, kept inside its bounds.
    void MoveContent(Vector2 delta);

    Ref<RectTransform> content_;
    Ref<RectTransform> viewport_;
    bool horizontal_ = true;
    bool vertical_ = true;
    bool inertia_ = true;
    float decelerationRate_ = 0.135f;
    Vector2 velocity_{};
    bool dragging_ = false;
    Vector2 pointerStart_{};
    Vector2 contentStart_{};
    Vector2 lastContentPosition_{};
    // The positions last set, read where the content cannot be measured.
    Vector2 setPosition_{};
};

// The recycling looping list view that item lists use: a scroll view with a
// count of items it shows. Headless there are no cells to recycle; the count
// and refills are kept so that callers can read them back.
class LoopScrollRect : public ScrollRect {
    ENGINE_COMPONENT(LoopScrollRect, ScrollRect)
public:
    LoopScrollRect() = default;
    int totalCount() const { return totalCount_; }
    void SetTotalCount(int count) { totalCount_ = count < 0 ? 0 : count; }
    // Asks for the cells to be built again; counts the requests.
    void RefillCells() { ++refills_; }
    int refills() const { return refills_; }

    static void DescribeType(ComponentTypeBuilder<LoopScrollRect>& type) {
        type.Field("totalCount", &LoopScrollRect::totalCount_);
    }

private:
    int totalCount_ = 0;
    int refills_ = 0;
};

}  // namespace engine
