#pragma once
// Button: a clickable control. A click reaches its listeners only while it
// is enabled and interactable (and no canvas group above it forbids
// interaction). Main thread only; listeners may add or remove listeners.
#include <functional>
#include <vector>

#include "engine/Component.h"
#include "engine/ui/PointerEventData.h"

namespace engine {

class Button : public Behaviour, public IUIEventHandler {
    ENGINE_COMPONENT(Button, Behaviour)
public:
    Button() = default;

    bool interactable() const { return interactable_; }
    void SetInteractable(bool value) { interactable_ = value; }
    // Enabled, interactable and allowed by the canvas groups above it.
    bool IsInteractable() const;

    // Listeners run in the order added; the returned id removes one.
    int AddClickListener(std::function<void()> listener);
    void RemoveClickListener(int id);
    void RemoveAllClickListeners() { listeners_.clear(); }
    // Runs the listeners as a click would (when interactable).
    void Press();

    bool HandlesUIEvent(UIEvent event) const override { return event == UIEvent::PointerClick; }
    void OnUIEvent(UIEvent event, PointerEventData& eventData) override;

    static void DescribeType(ComponentTypeBuilder<Button>& type) { type.Field("interactable", &Button::interactable_); }

private:
    bool interactable_ = true;
    int nextId_ = 1;
    std::vector<std::pair<int, std::function<void()>>> listeners_;
};

// Whether the canvas groups above object (itself included) allow interaction.
bool CanvasGroupsAllowInteraction(const GameObject& object);

}  // namespace engine
