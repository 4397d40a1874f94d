/*
 * Implements the life cycle, timers and child lookup shared by the windows. Awake caches the
 * object and transform, Start sorts and wires the window before OnStart, and the closing paths
 * meet in CloseState. isClosing and isClosed keep those paths from running twice. Timer ids
 * collect in _timers so that closing can cancel them, and the typed getters all resolve names
 * through GetTransform.
 */
#include "ui/UIWnd.h"

#include "audio/AudioManager.h"
#include "basic/AllocHelper.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Controls.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "tasks/TimerCore.h"
#include "ui/EventTriggerListener.h"
#include "ui/UIManager.h"

namespace tideshell {
namespace {

// Each child is tested before its own subtree, and the subtree before the next sibling. With
// children A, which contains X, and then X, the X inside A is found. The parent itself is never a
// match.
engine::Transform* FindByNameDepthFirst(const engine::Transform& parent, std::string_view name) {
    for (int i = 0; i < parent.childCount(); ++i) {
        engine::Transform& child = parent.ChildAt(i);
        if (child.owner().name() == name) return &child;
        if (engine::Transform* found = FindByNameDepthFirst(child, name)) return found;
    }
    return nullptr;
}

}  // namespace

void UIWnd::Awake() {
    thisObj = gameObject();
    thisT = transform();
    OnAwake();
}

void UIWnd::Start() {
    // A window that is not UI gets no canvas, release button or open sound, but still reaches
    // OnStart. OnStart comes last, so subclasses find the canvas already set up.
    if (IsUI()) {
        SortIntoLayer();
        if (auto release = GetTransform("btnRelease")) {
            engine::Ref<UIWnd> self(this);
            EventTriggerListener::Get(release)->SetEventHandle(
                EnumTouchEventType::OnClick,
                [self](engine::PointerEventData& e) {
                    if (self) self->OnBtnRelease(e);
                },
                "Btn_Click4", ButtonLockType::None, 0);
        }
        PlayAudio(true);
    }
    OnStart();
}

void UIWnd::SortIntoLayer() {
    // In layer 4 the order starts at 400. Siblings at 400 and 402 raise it to 402 and then 404,
    // and meeting them the other way round also ends at 404. Steps of 2 let 50 windows fit before
    // the next layer's base.
    int order = OrderInLayer() * 100;
    if (engine::Transform* parent = owner().transformRef().ParentPtr()) {
        for (int i = 0; i < parent->childCount(); ++i) {
            engine::GameObject& sibling = parent->ChildAt(i).owner();
            // Skips the window itself, whose own canvas could otherwise push its order up.
            if (&sibling == &owner()) continue;
            auto wnd = sibling.GetComponent<UIWnd>();
            if (!wnd || wnd->OrderInLayer() != OrderInLayer() || wnd->isClosing || wnd->isClosed) continue;
            auto canvas = sibling.GetComponent<engine::Canvas>();
            if (canvas && canvas->overrideSorting() && canvas->sortingOrder() >= order)
                order = canvas->sortingOrder() + 2;
        }
    }
    auto canvas = owner().GetOrAddComponent<engine::Canvas>();
    canvas->SetOverrideSorting(true);
    canvas->SetSortingOrder(order);
    owner().GetOrAddComponent<engine::GraphicRaycaster>();
}

void UIWnd::Update() { OnUpdate(); }

void UIWnd::OnBtnRelease(engine::PointerEventData&) { Close(); }

void UIWnd::PlayAudio(bool isOpen) {
    if (!IsAudio()) return;
    AudioManager::Instance()->PlayEffectSound2D(isOpen ? "Audios/Wnd_Open" : "Audios/Wnd_Close", false);
}

void UIWnd::Close() {
    if (isClosed || isClosing) return;
    // Set before CloseDirect so that a Close called again from OnClose returns at once.
    isClosing = true;
    CloseDirect();
}

void UIWnd::CloseState() {
    // Marked first, so a CloseDirect reached from the manager or from OnClose returns, and the
    // later OnDestroy does not repeat these steps.
    isClosed = true;
    if (IsUI() && UIManager::HasInstance()) UIManager::Instance().Remove(engine::Ref<UIWnd>(this));
    // Timers go before OnClose, so those started earlier are already cancelled when the subclass
    // cleans up.
    StopAllTimers();
    OnClose();
}

void UIWnd::CloseDirect() {
    if (isClosed) return;
    CloseState();
    PlayAudio(false);
    engine::Destroy(gameObject());
}

void UIWnd::OnDestroy() {
    // After CloseDirect this is skipped; it does the work when the object is destroyed some other
    // way. OnFinalize follows in both cases.
    if (!isClosed) CloseState();
    OnFinalize();
}

void UIWnd::Show() {
    if (thisObj && !thisObj->activeSelf()) thisObj->SetActive(true);
}

void UIWnd::Hide() {
    if (thisObj && thisObj->activeSelf()) thisObj->SetActive(false);
}

std::int32_t UIWnd::keepTimer(std::int32_t id) {
    if (!_timers) _timers.emplace();
    _timers->push_back(id);
    return id;
}

void UIWnd::Unschedule(std::int32_t timerId) {
    if (_timers) std::erase(*_timers, timerId);
    TimerCore::Unschedule(timerId);
}

void UIWnd::StopAllTimers() {
    if (!_timers) return;
    // The list is moved out first because cancelling a timer can destroy what its callback holds,
    // and that may reach back into this window and change _timers during the loop.
    auto ids = std::move(*_timers);
    _timers.reset();
    for (auto id : ids) TimerCore::Unschedule(id);
}

// The timer callback and the returned awaiter share one source. Cancelling the timer means
// SetResult is not called.
GameAwaiter<> UIWnd::Delay(float interval) {
    GameAwaiterSource<> source;
    ScheduleOnce(interval, [source]() mutable { source.SetResult(); });
    return source.Awaiter();
}

engine::Ref<engine::Transform> UIWnd::Find(std::string_view path) const {
    return thisT ? thisT->Find(path) : engine::Ref<engine::Transform>();
}

engine::Ref<engine::Transform> UIWnd::GetTransform(std::string_view name) const {
    const engine::Transform& root = owner().transformRef();
    // An empty name does not accept the path result and goes on to the search by name.
    if (auto direct = root.Find(name); direct && !name.empty()) return direct;
    return engine::Ref<engine::Transform>(FindByNameDepthFirst(root, name));
}

engine::Ref<engine::GameObject> UIWnd::GetGameObject(std::string_view name) const {
    auto t = GetTransform(name);
    return t ? t->gameObject() : engine::Ref<engine::GameObject>();
}

engine::Ref<engine::Component> UIWnd::GetComponent(std::string_view componentTypeName, std::string_view name) const {
    auto go = GetGameObject(name);
    if (!go) return {};
    AllocHelper::TypeRef type = AllocHelper::GetType(componentTypeName);
    // A type name that yields no component type gives an empty reference.
    if (!type.component) return {};
    for (const auto& component : go->GetComponents())
        if (type.component->IsInstance(*component)) return component;
    return {};
}

// Private and used only by the getters below, so the template can be defined in this source file.
// Note that a lookup has a side effect: a control missing on an existing child is added.
template <class T>
engine::Ref<T> UIWnd::GetOrAddOn(std::string_view name) const {
    auto go = GetGameObject(name);
    if (!go) return {};
    return go->GetOrAddComponent<T>();
}

engine::Ref<engine::RectTransform> UIWnd::GetRectTransform(std::string_view name) const {
    return GetOrAddOn<engine::RectTransform>(name);
}
engine::Ref<engine::Button> UIWnd::GetButton(std::string_view name) const { return GetOrAddOn<engine::Button>(name); }
engine::Ref<engine::Image> UIWnd::GetImage(std::string_view name) const { return GetOrAddOn<engine::Image>(name); }
engine::Ref<engine::InputField> UIWnd::GetInputField(std::string_view name) const {
    return GetOrAddOn<engine::InputField>(name);
}
engine::Ref<engine::RawImage> UIWnd::GetRawImage(std::string_view name) const {
    return GetOrAddOn<engine::RawImage>(name);
}
engine::Ref<engine::Scrollbar> UIWnd::GetNativeScrollBar(std::string_view name) const {
    return GetOrAddOn<engine::Scrollbar>(name);
}
engine::Ref<engine::Slider> UIWnd::GetSlider(std::string_view name) const { return GetOrAddOn<engine::Slider>(name); }
engine::Ref<engine::Text> UIWnd::GetText(std::string_view name) const { return GetOrAddOn<engine::Text>(name); }
engine::Ref<engine::Toggle> UIWnd::GetToggle(std::string_view name) const { return GetOrAddOn<engine::Toggle>(name); }
engine::Ref<engine::ToggleGroup> UIWnd::GetToggleGroup(std::string_view name) const {
    return GetOrAddOn<engine::ToggleGroup>(name);
}

void UIWnd::CloseChildren(const engine::Ref<engine::Transform>& trans) {
    if (!trans) return;
    // The index walk counts on Destroy leaving the child list unchanged during the loop; a list
    // that shrank at once would make it skip children.
    for (int i = 0; i < trans->childCount(); ++i) engine::Destroy(trans->GetChild(i)->gameObject());
}

void UIWnd::SetActiveChildren(const engine::Ref<engine::Transform>& parent, bool active) {
    if (!parent) return;
    for (int i = 0; i < parent->childCount(); ++i) parent->GetChild(i)->gameObject()->SetActive(active);
}

}  // namespace tideshell
