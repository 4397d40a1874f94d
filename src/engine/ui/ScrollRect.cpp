#include "engine/ui/ScrollRect.h"

#include <algorithm>

#include "engine/GameObject.h"

namespace engine {

void ScrollRect::DescribeType(ComponentTypeBuilder<ScrollRect>& type) {
    type.Field("content", &ScrollRect::content)
        .Field("viewport", &ScrollRect::viewport)
        .Field("horizontal", &ScrollRect::horizontal)
        .Field("vertical", &ScrollRect::vertical);
}

Vector2 ScrollRect::ViewSize() const {
    if (viewport) return viewport->rect().size();
    auto* own = dynamic_cast<const RectTransform*>(&owner().transformRef());
    return own ? own->rect().size() : Vector2{};
}

void ScrollRect::SetHorizontalNormalizedPosition(float position) {
    horizontalPosition_ = position;
    if (!content) return;
    const float hidden = std::max(0.0f, content->rect().width - ViewSize().x);
    Vector2 at = content->anchoredPosition();
    content->SetAnchoredPosition({-position * hidden, at.y});
}

void ScrollRect::SetVerticalNormalizedPosition(float position) {
    verticalPosition_ = position;
    if (!content) return;
    const float hidden = std::max(0.0f, content->rect().height - ViewSize().y);
    Vector2 at = content->anchoredPosition();
    content->SetAnchoredPosition({at.x, -position * hidden});
}

}  // namespace engine
