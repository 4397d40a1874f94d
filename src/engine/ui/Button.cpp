/*
 * Runs click listeners when the button's own state and the canvas groups from its object upward
 * permit it. A pointer click and a direct Press call go through the same check.
 */
#include "engine/ui/Button.h"

#include "engine/GameObject.h"
#include "engine/ui/CanvasGroup.h"

namespace engine {

bool CanvasGroupsAllowInteraction(const GameObject& object) {
    // One forbidding group on the way up is enough: an inner group can't lift it, and a disabled
    // group has no say.
    for (const Transform* t = &object.transformRef(); t; t = t->ParentPtr())
        for (const auto& group : t->owner().GetComponents<CanvasGroup>())
            if (group->enabled() && !group->interactable()) return false;
    return true;
}

bool Button::IsInteractable() const {
    return isActiveAndEnabled() && interactable_ && CanvasGroupsAllowInteraction(owner());
}

int Button::AddClickListener(std::function<void()> listener) {
    // Ids only count up, so a stale id can't remove a later listener.
    int id = nextId_++;
    listeners_.emplace_back(id, std::move(listener));
    return id;
}

void Button::RemoveClickListener(int id) {
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

void Button::Press() {
    if (!IsInteractable()) return;
    // A listener may change the list; run the ones present at the click.
    auto snapshot = listeners_;
    for (auto& [id, listener] : snapshot)
        if (listener) listener();
}

void Button::OnUIEvent(UIEvent event, PointerEventData&) {
    if (event == UIEvent::PointerClick) Press();
}

}  // namespace engine
