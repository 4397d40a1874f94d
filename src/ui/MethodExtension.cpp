/*
 * Gives scripts and shell code short static calls on a scene object. The pointer operations all
 * pass through Bind, which wraps the callback and registers it with the object's
 * EventTriggerListener. The rest look up a component on the object and act on it; destroy
 * callbacks live in a MonoEvent and string variables in a MonoCustumVar, both added to the object
 * on demand. No state is kept in the class itself.
 */
#include "ui/MethodExtension.h"

#include "engine/ui/Controls.h"
#include "engine/ui/Text.h"
#include "locale/TextI18n.h"
#include "ui/LuaBehaviour.h"

namespace tideshell {

// Adapts a callback that takes the object to a listener handler that takes event data; the event
// data is dropped. An empty callback is still registered, with its sound and lock settings, and
// the check inside the handler keeps it from being invoked, which would throw.
void MethodExtension::Bind(const engine::Ref<engine::GameObject>& go, EnumTouchEventType type, GoCallback callback,
                           std::string audioName, ButtonLockType lockType, float lockTime) {
    if (!go) return;
    // The handler needs its own Ref: go only refers to the caller's variable, which may no longer
    // exist when the event fires.
    engine::Ref<engine::GameObject> target = go;
    EventTriggerListener::Get(go)->SetEventHandle(
        type,
        [target, callback = std::move(callback)](engine::PointerEventData&) {
            if (callback) callback(target);
        },
        std::move(audioName), lockType, lockTime);
}

void MethodExtension::OnClick(const engine::Ref<engine::GameObject>& go, GoCallback callback, ButtonLockType lockType,
                              float lockTime) {
    Bind(go, EnumTouchEventType::OnClick, std::move(callback), "Btn_Click", lockType, lockTime);
}

void MethodExtension::OnClickWithAudio(const engine::Ref<engine::GameObject>& go, GoCallback callback,
                                       std::string audioName, ButtonLockType lockType, float lockTime) {
    Bind(go, EnumTouchEventType::OnClick, std::move(callback), std::move(audioName), lockType, lockTime);
}

void MethodExtension::OnPointDown(const engine::Ref<engine::GameObject>& go, GoCallback callback,
                                  ButtonLockType lockType, float lockTime) {
    Bind(go, EnumTouchEventType::OnDown, std::move(callback), {}, lockType, lockTime);
}

void MethodExtension::OnPointerUp(const engine::Ref<engine::GameObject>& go, GoCallback callback,
                                  ButtonLockType lockType, float lockTime) {
    Bind(go, EnumTouchEventType::OnUp, std::move(callback), {}, lockType, lockTime);
}

void MethodExtension::OnPointerExit(const engine::Ref<engine::GameObject>& go, GoCallback callback,
                                    ButtonLockType lockType, float lockTime) {
    Bind(go, EnumTouchEventType::OnExit, std::move(callback), {}, lockType, lockTime);
}

void MethodExtension::OnPointerEnter(const engine::Ref<engine::GameObject>& go, GoCallback callback,
                                     ButtonLockType lockType, float lockTime) {
    Bind(go, EnumTouchEventType::OnEnter, std::move(callback), {}, lockType, lockTime);
}

void MethodExtension::OnDoubleClick(const engine::Ref<engine::GameObject>& go, GoCallback callback,
                                    ButtonLockType lockType, float lockTime) {
    Bind(go, EnumTouchEventType::OnDoubleClick, std::move(callback), {}, lockType, lockTime);
}

void MethodExtension::SetChildTextI18n(const engine::Ref<engine::Transform>& transform, std::string_view childPath,
                                       std::string lankey, FormatArgs lanparams) {
    if (!transform) return;
    // A path that finds no child ends here without effect; a child found still needs a TextI18n,
    // which SetTextI18n checks.
    if (auto child = transform->Find(childPath)) SetTextI18n(child->gameObject(), std::move(lankey), std::move(lanparams));
}

void MethodExtension::SetChildTextI18nParams(const engine::Ref<engine::Transform>& transform,
                                             std::string_view childPath, FormatArgs lanparams) {
    if (!transform) return;
    if (auto child = transform->Find(childPath)) SetTextI18nParams(child->gameObject(), std::move(lanparams));
}

void MethodExtension::SetTextI18n(const engine::Ref<engine::GameObject>& target, std::string lankey,
                                  FormatArgs lanparams) {
    if (!target) return;
    if (auto text = target->GetComponent<TextI18n>()) text->SetText(std::move(lankey), std::move(lanparams));
}

// Hands over new arguments without a key, for a text whose key was set before.
void MethodExtension::SetTextI18nParams(const engine::Ref<engine::GameObject>& target, FormatArgs lanparams) {
    if (!target) return;
    if (auto text = target->GetComponent<TextI18n>()) text->SetTextParams(std::move(lanparams));
}

// The order of the lookups decides what key means: a translation key for TextI18n, a format string
// for the other two.
void MethodExtension::SetText(const engine::Ref<engine::GameObject>& go, std::string key, FormatArgs args) {
    if (!go) return;
    if (auto i18n = go->GetComponent<TextI18n>()) {
        i18n->SetText(std::move(key), std::move(args));
        // Needed even when go also has a Text: key and args have been moved from, so falling
        // through would format leftovers over the translated text.
        return;
    }
    if (auto text = go->GetComponent<engine::Text>()) {
        text->SetText(CompositeFormat::Format(key, args));
        return;
    }
    if (auto input = go->GetComponent<engine::InputField>()) input->SetText(CompositeFormat::Format(key, args));
}

// Looks for Text before InputField, as SetText does, so both pick the same control on an object
// that has the two. An empty result can also mean a missing object or control.
std::string MethodExtension::GetText(const engine::Ref<engine::GameObject>& go) {
    if (!go) return {};
    if (auto text = go->GetComponent<engine::Text>()) return text->text();
    if (auto input = go->GetComponent<engine::InputField>()) return input->text();
    return {};
}

void MethodExtension::SetRectSize(const engine::Ref<engine::GameObject>& go, float width, float height) {
    if (!go) return;
    if (auto rect = go->transform().As<engine::RectTransform>()) rect->SetSizeDelta({width, height});
}

// Adds the MonoEvent on first use. An empty go gives 0 and the callback is dropped.
int MethodExtension::RegisterDestroyCallback(const engine::Ref<engine::GameObject>& go, GoCallback callback) {
    if (!go) return 0;
    return go->GetOrAddComponent<MonoEvent>()->DestroyEvent.Add(std::move(callback));
}

void MethodExtension::RemoveDestroyCallback(const engine::Ref<engine::GameObject>& go, int callbackId) {
    if (!go) return;
    // Uses GetComponent, so removing from an object that never had callbacks does not add a
    // MonoEvent to it.
    if (auto events = go->GetComponent<MonoEvent>()) events->DestroyEvent.Remove(callbackId);
}

// Drops the callbacks of every registrant, not just the caller's; to take back a single one, use
// RemoveDestroyCallback with its id.
void MethodExtension::ClearDestroyCallback(const engine::Ref<engine::GameObject>& go) {
    if (!go) return;
    go->GetOrAddComponent<MonoEvent>()->DestroyEvent.Clear();
}

void MethodExtension::SetVar(const engine::Ref<engine::GameObject>& go, const std::string& key, std::string val) {
    if (!go) return;
    // Setting a key again replaces its value: after "1" and then "2", GetVar returns "2".
    go->GetOrAddComponent<MonoCustumVar>()->strDic_[key] = std::move(val);
}

// A stored empty string and a missing key look the same to the caller.
std::string MethodExtension::GetVar(const engine::Ref<engine::GameObject>& go, const std::string& key) {
    if (!go) return {};
    auto vars = go->GetComponent<MonoCustumVar>();
    if (!vars) return {};
    auto it = vars->strDic_.find(key);
    return it == vars->strDic_.end() ? std::string() : it->second;
}

luabind::Table MethodExtension::GetLuaObject(const engine::Ref<engine::GameObject>& go) {
    if (!go) return {};
    auto component = go->GetComponent<LuaBehaviour>();
    // The table is also empty when the component exists but has no instance built.
    return component ? component->luaData() : luabind::Table();
}

}  // namespace tideshell
