#pragma once
// ButtonClickAnim: a button shrinks to 0.97 of its scale at creation over
// 0.09 s while pressed and grows back over 0.15 s on release (pointer up or
// exit), together with its union transforms (which use this component's
// scale, not their own). A press or release first goes to otherScript, so
// two buttons can move as one; two that name each other are each run once
// per press, never in an endless loop. Main thread only.
#include <vector>

#include "engine/Component.h"
#include "engine/RectTransform.h"
#include "engine/ui/PointerEventData.h"

namespace tideshell {

class ButtonClickAnim final : public engine::Behaviour, public engine::IUIEventHandler {
    ENGINE_COMPONENT(ButtonClickAnim, engine::Behaviour)
public:
    static constexpr float kPressedScale = 0.97f;
    static constexpr float kPressSeconds = 0.09f;
    static constexpr float kReleaseSeconds = 0.15f;

    ButtonClickAnim() = default;

    void OnDown();
    void OnUp();

    engine::Ref<ButtonClickAnim> OtherScript() const { return otherScript; }
    // Nothing is refused with an error log; a valid component is stored.
    void SetOtherScript(engine::Ref<ButtonClickAnim> value);

    bool isPress = false;
    bool PlayAnim = true;
    engine::Ref<ButtonClickAnim> otherScript;
    engine::Vector3 oldScale{1, 1, 1};
    std::vector<engine::Ref<engine::RectTransform>> unionObujects;

    bool HandlesUIEvent(engine::UIEvent event) const override;
    void OnUIEvent(engine::UIEvent event, engine::PointerEventData& eventData) override;

    static void DescribeType(engine::ComponentTypeBuilder<ButtonClickAnim>& type) {
        type.Field("PlayAnim", &ButtonClickAnim::PlayAnim)
            .Field("otherScript", &ButtonClickAnim::otherScript)
            .Field("unionObujects", &ButtonClickAnim::unionObujects);
    }

protected:
    void Awake() override { oldScale = transform()->localScale(); }

private:
    void ScaleAll(engine::Vector3 scale, float seconds);
    // Set while a press or release runs, so a loop of otherScripts ends.
    bool running_ = false;
};

}  // namespace tideshell
