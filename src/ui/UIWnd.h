#pragma once
// UIWnd: the component at the root of every window and the base of all
// windows. A window has a layer (OrderInLayer) and policy flags that
// subclasses override; before its first frame a window that IsUI takes a
// canvas sorting order of layer x 100, or 2 above the highest sibling
// window of the same layer that is not closing; it wires a "btnRelease"
// child to OnBtnRelease and plays its open sound (when IsAudio).
//
// Close protocol: Close marks the window closing and runs CloseDirect;
// repeated calls do nothing. CloseDirect marks it closed, unregisters it
// from the UIManager, stops its timers, runs OnClose, plays the close sound
// and destroys the object. Destroying the object without a close does the
// same without the sound. OnClose and OnFinalize run exactly once each.
//
// Timers started through Schedule, ScheduleOnce and Delay die with the
// window: a Delay awaited inside a window that closes never resumes, and the
// routine awaiting it is destroyed once its timer is released.
// Main thread only.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/ui/PointerEventData.h"
#include "luabind/Ref.h"
#include "tasks/GameAwaiter.h"
#include "tasks/LifeToken.h"
#include "tasks/TimerCore.h"

namespace engine {
class Button;
class Image;
class InputField;
class RawImage;
class Scrollbar;
class Slider;
class Text;
class Toggle;
class ToggleGroup;
}  // namespace engine

namespace tideshell {

class UIWnd : public engine::Behaviour {
    ENGINE_COMPONENT(UIWnd, engine::Behaviour)
public:
    UIWnd() = default;

    engine::Ref<engine::GameObject> thisObj;
    engine::Ref<engine::Transform> thisT;
    bool isClosed = false;
    bool isClosing = false;
    // Timers started through this window; nothing until the first one.
    std::optional<std::vector<std::int32_t>> _timers;

    virtual int OrderInLayer() const { return 4; }
    virtual bool EscapeClose() const { return true; }
    virtual bool AllowOnlyOneInstance() const { return true; }
    virtual bool IsUI() const { return true; }
    virtual bool IsAudio() const { return false; }

    virtual void OnAwake() {}
    virtual void OnStart() {}
    virtual void OnUpdate() {}
    virtual void OnClose() {}
    virtual void OnFinalize() {}
    virtual void OnBtnRelease(engine::PointerEventData& eventData);
    virtual void PlayAudio(bool isOpen);
    virtual void Close();
    // The Lua instance of a Lua-bound window; empty for every other window.
    virtual luabind::Table LuaObject() const { return {}; }

    void Show();
    void Hide();
    void CloseDirect();

    // Callables of any kind, kept in the timer wheel as they are (see
    // TimerCore); a finished one-shot leaves the window's list as it fires.
    template <class F>
    std::int32_t Schedule(float interval, F&& callback) {
        return keepTimer(TimerCore::Schedule(interval, std::forward<F>(callback)));
    }
    template <class F>
    std::int32_t ScheduleOnce(float interval, F&& callback) {
        // The window's life handle where an engine::Ref would pay two atomic
        // operations per timer.
        return keepTimer(TimerCore::ScheduleOnce(
            interval, [window = this, life = life_.Watch(), callback = std::forward<F>(callback)]() mutable {
                if (life.Alive() && !window->IsDestroyed() && window->_timers)
                    std::erase(*window->_timers, TimerCore::FiringTimerId());
                callback();
            }));
    }
    void Unschedule(std::int32_t timerId);
    GameAwaiter<> Delay(float interval);

    // The descendant at a "/" path below the root.
    engine::Ref<engine::Transform> Find(std::string_view path) const;
    // name as a path first, then depth first through the children in order.
    engine::Ref<engine::Transform> GetTransform(std::string_view name) const;
    engine::Ref<engine::GameObject> GetGameObject(std::string_view name) const;
    using engine::Component::GetComponent;
    // The component of the registered type name on the named descendant.
    engine::Ref<engine::Component> GetComponent(std::string_view componentTypeName, std::string_view name) const;
    // Get-or-add of a control on the named descendant; nothing when absent.
    engine::Ref<engine::RectTransform> GetRectTransform(std::string_view name) const;
    engine::Ref<engine::Button> GetButton(std::string_view name) const;
    engine::Ref<engine::Image> GetImage(std::string_view name) const;
    engine::Ref<engine::InputField> GetInputField(std::string_view name) const;
    engine::Ref<engine::RawImage> GetRawImage(std::string_view name) const;
    engine::Ref<engine::Scrollbar> GetNativeScrollBar(std::string_view name) const;
    engine::Ref<engine::Slider> GetSlider(std::string_view name) const;
    engine::Ref<engine::Text> GetText(std::string_view name) const;
    engine::Ref<engine::Toggle> GetToggle(std::string_view name) const;
    engine::Ref<engine::ToggleGroup> GetToggleGroup(std::string_view name) const;

    static void CloseChildren(const engine::Ref<engine::Transform>& trans);
    static void SetActiveChildren(const engine::Ref<engine::Transform>& parent, bool active);

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    template <class T>
    engine::Ref<T> GetOrAddOn(std::string_view name) const;
    void SortIntoLayer();
    // Marks closed, unregisters, stops timers, runs OnClose.
    void CloseState();
    void StopAllTimers();
    std::int32_t keepTimer(std::int32_t id);
    LifeToken life_;
};

}  // namespace tideshell
