#pragma once
// LongPress: a press held for `delay` seconds calls onDown; the release
// that ends a long press then produces no click (the object's listener
// ignores it). A shorter press is an ordinary click when forbidClick is set
// (the default), calling onUp only. A disabled button on the object starts
// no press. Main thread only; callbacks may destroy the object.
#include <functional>

#include "engine/Component.h"
#include "engine/Routine.h"
#include "engine/ui/Button.h"
#include "engine/ui/PointerEventData.h"
#include "ui/EventTriggerListener.h"

namespace tideshell {

class LongPress final : public engine::Behaviour, public engine::IUIEventHandler {
    ENGINE_COMPONENT(LongPress, engine::Behaviour)
public:
    using Callback = std::function<void(const engine::Ref<engine::Transform>&, engine::PointerEventData&)>;
    LongPress() = default;

    void OnPointerDown(engine::PointerEventData& eventData);
    void OnPointerUp(engine::PointerEventData& eventData);
    void OnPointerExit(engine::PointerEventData& eventData);

    Callback onDown;
    Callback onUp;
    Callback onExit;
    bool forbidClick = true;
    float delay = 1.0f;
    engine::Ref<EventTriggerListener> eventTrigger;
    engine::Ref<engine::Button> button;

    bool HandlesUIEvent(engine::UIEvent event) const override;
    void OnUIEvent(engine::UIEvent event, engine::PointerEventData& eventData) override;

    static void DescribeType(engine::ComponentTypeBuilder<LongPress>& type) {
        type.Field("forbidClick", &LongPress::forbidClick).Field("delay", &LongPress::delay);
    }

protected:
    void Awake() override;

private:
    engine::Routine Press(engine::PointerEventData eventData);
    void StopPress();
    int pressRoutine_ = 0;
};

}  // namespace tideshell
