/*
 * Subscribes to the toggle on its own object in Awake, switches two object lists on each change,
 * and unsubscribes in OnDestroy.
 */
#include "ui/ToggleHelper.h"

#include "engine/GameObject.h"

namespace tideshell {

void ToggleHelper::Awake() {
    toggle = GetComponent<engine::Toggle>();
    if (!toggle) return;
    subscription_ = toggle->onValueChanged.Subscribe([self = engine::Ref<ToggleHelper>(this)](bool isOn) {
        // The reference is tested because the handler may be called after the helper is gone.
        if (self) self->Apply(isOn);
    });
}

void ToggleHelper::OnDestroy() {
    if (toggle && subscription_) toggle->onValueChanged.Unsubscribe(subscription_);
}

void ToggleHelper::Apply(bool isOn) {
    for (const auto& object : showWhenIsOn)
        if (object) object->SetActive(isOn);
    for (const auto& object : hideWhenIsOn)
        if (object) object->SetActive(!isOn);
}

}  // namespace tideshell
