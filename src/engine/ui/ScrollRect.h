#pragma once
// ScrollRect: a list control whose content moves inside a viewport. This
// model keeps the normalised scroll positions that the shell drives: 0 shows
// the content's left (bottom) end, 1 its right (top) end; setting one places
// the content (anchored at the viewport's left and bottom edges) by that
// share of the part that does not fit. Positions are not limited to 0..1
// (recycling looping lists run past the ends). No dragging or inertia.
// Main thread only.
#include "engine/Component.h"
#include "engine/RectTransform.h"

namespace engine {

class ScrollRect : public Behaviour {
    ENGINE_COMPONENT(ScrollRect, Behaviour)
public:
    ScrollRect() = default;

    Ref<RectTransform> content;
    // The visible window; the scroll rect's own rectangle when empty.
    Ref<RectTransform> viewport;
    bool horizontal = true;
    bool vertical = true;

    float horizontalNormalizedPosition() const { return horizontalPosition_; }
    void SetHorizontalNormalizedPosition(float position);
    float verticalNormalizedPosition() const { return verticalPosition_; }
    void SetVerticalNormalizedPosition(float position);

    static void DescribeType(ComponentTypeBuilder<ScrollRect>& type);

private:
    Vector2 ViewSize() const;
    float horizontalPosition_ = 0;
    float verticalPosition_ = 0;
};

}  // namespace engine
