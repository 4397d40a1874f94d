#pragma once
// MethodExtension: the extension operations through which scripts and shell
// code bind pointer callbacks (click sound "Btn_Click" for OnClick, none for
// the others), set texts, attach destroy callbacks and small per-object
// string variables. Missing targets are ignored. Main thread only.
#include <string>
#include <string_view>

#include "basic/CompositeFormat.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "luabind/Ref.h"
#include "ui/EventTriggerListener.h"
#include "ui/MonoEvent.h"

namespace tideshell {

class MethodExtension {
public:
    using GoCallback = std::function<void(const engine::Ref<engine::GameObject>&)>;

    static void OnClick(const engine::Ref<engine::GameObject>& go, GoCallback callback,
                        ButtonLockType lockType = ButtonLockType::None, float lockTime = 0.5f);
    static void OnClickWithAudio(const engine::Ref<engine::GameObject>& go, GoCallback callback,
                                 std::string audioName, ButtonLockType lockType = ButtonLockType::None,
                                 float lockTime = 0.5f);
    static void OnPointDown(const engine::Ref<engine::GameObject>& go, GoCallback callback,
                            ButtonLockType lockType = ButtonLockType::None, float lockTime = 0.5f);
    static void OnPointerUp(const engine::Ref<engine::GameObject>& go, GoCallback callback,
                            ButtonLockType lockType = ButtonLockType::None, float lockTime = 0.5f);
    static void OnPointerExit(const engine::Ref<engine::GameObject>& go, GoCallback callback,
                              ButtonLockType lockType = ButtonLockType::None, float lockTime = 0.5f);
    static void OnPointerEnter(const engine::Ref<engine::GameObject>& go, GoCallback callback,
                               ButtonLockType lockType = ButtonLockType::None, float lockTime = 0.5f);
    static void OnDoubleClick(const engine::Ref<engine::GameObject>& go, GoCallback callback,
                              ButtonLockType lockType = ButtonLockType::None, float lockTime = 0.5f);

    // On the descendant at childPath below transform.
    static void SetChildTextI18n(const engine::Ref<engine::Transform>& transform, std::string_view childPath,
                                 std::string lankey, FormatArgs lanparams = {});
    static void SetChildTextI18nParams(const engine::Ref<engine::Transform>& transform, std::string_view childPath,
                                       FormatArgs lanparams);
    // Only when the target has the self-translating text component.
    static void SetTextI18n(const engine::Ref<engine::GameObject>& target, std::string lankey,
                            FormatArgs lanparams = {});
    static void SetTextI18nParams(const engine::Ref<engine::GameObject>& target, FormatArgs lanparams);
    // Self-translating text: key and args; else a text control or an input
    // field: key formatted with args.
    static void SetText(const engine::Ref<engine::GameObject>& go, std::string key, FormatArgs args = {});
    // The text control's text, else the input field's, else "".
    static std::string GetText(const engine::Ref<engine::GameObject>& go);
    static void SetRectSize(const engine::Ref<engine::GameObject>& go, float width, float height);

    // Returns the id for RemoveDestroyCallback.
    static int RegisterDestroyCallback(const engine::Ref<engine::GameObject>& go, GoCallback callback);
    static void RemoveDestroyCallback(const engine::Ref<engine::GameObject>& go, int callbackId);
    static void ClearDestroyCallback(const engine::Ref<engine::GameObject>& go);

    static void SetVar(const engine::Ref<engine::GameObject>& go, const std::string& key, std::string val);
    // "" when the object has no variables or no such key; adds nothing.
    static std::string GetVar(const engine::Ref<engine::GameObject>& go, const std::string& key);

    // The Lua instance of go's Lua-bound component, or empty.
    static luabind::Table GetLuaObject(const engine::Ref<engine::GameObject>& go);

    template <class T>
    static bool IsNull(const engine::Ref<T>& o) {
        return o.IsNull();
    }
    template <class T>
    static engine::Ref<T> GetOrAddComponent(const engine::Ref<engine::GameObject>& go) {
        return go ? go->GetOrAddComponent<T>() : engine::Ref<T>();
    }

private:
    static void Bind(const engine::Ref<engine::GameObject>& go, EnumTouchEventType type, GoCallback callback,
                     std::string audioName, ButtonLockType lockType, float lockTime);
};

}  // namespace tideshell
