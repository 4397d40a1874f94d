/*
 * Drives UI events from one Update per frame: keys first, then touches or the left mouse button,
 * then the queued taps. Each pointer keeps its own record in pointers_, and Press, MoveTo and
 * Release advance it, so a press must come before the drag, click or drop that depends on what it
 * stored. These steps ray-cast through the loaded scenes, take the first sorted hit, and let
 * GetEventHandler climb from it to an object that Execute can call. The list of enabled systems
 * and the tap queue are static and shared by all systems, while hover, press and selection state
 * belong to each one.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>
#include <functional>

#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/RectTransform.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/RaycastFilter.h"

namespace engine {
namespace {

constexpr float kDoubleClickSeconds = 0.3f;
constexpr int kTapPointerId = -100;  // injected taps use their own pointer state

// Weak handles: a system torn down without its OnDisable (a test reset)
// just drops out.
std::vector<Ref<EventSystem>>& EnabledSystems() {
    static std::vector<Ref<EventSystem>> systems;
    // Purging on every access means callers see no dead entries, so current() can take the back of
    // the list without checking it.
    std::erase_if(systems, [](const Ref<EventSystem>& s) { return s.IsNull(); });
    return systems;
}

// One queue serves all systems: whichever is current drains it, and taps stay queued while no
// system updates.
std::deque<Vector2>& PendingTaps() {
    static std::deque<Vector2> taps;
    return taps;
}

// Tests the axis-aligned box around the four corners, edges included. Corners (5,0), (10,5),
// (5,10) and (0,5) give a box from 0 to 10 on both axes.
bool HitsRect(const RectTransform& rect, Vector2 point) {
    Vector3 corners[4];
    rect.GetWorldCorners(corners);
    float minX = std::min({corners[0].x, corners[1].x, corners[2].x, corners[3].x});
    float maxX = std::max({corners[0].x, corners[1].x, corners[2].x, corners[3].x});
    float minY = std::min({corners[0].y, corners[1].y, corners[2].y, corners[3].y});
    float maxY = std::max({corners[0].y, corners[1].y, corners[2].y, corners[3].y});
    return point.x >= minX && point.x <= maxX && point.y >= minY && point.y <= maxY;
}

// Whether the filters from object up to (and including) the canvas's object
// let the point hit.
bool FiltersAccept(const GameObject& object, const Canvas& canvas, Vector2 point) {
    const Camera* camera = canvas.eventCamera().Get();
    for (const Transform* t = &object.transformRef(); t; t = t->parent().Get()) {
        for (const auto& component : t->owner().GetComponents()) {
            const auto* filter = dynamic_cast<const ICanvasRaycastFilter*>(component.Get());
            if (!filter) continue;
            const auto* behaviour = dynamic_cast<const Behaviour*>(component.Get());
            // A disabled behaviour has no say; a filter that is not a Behaviour has no such switch
            // and is consulted regardless.
            if (behaviour && !behaviour->enabled()) continue;
            if (!filter->IsRaycastLocationValid(point, camera)) return false;
        }
        // Stops after the canvas's own object has been checked, so filters above the canvas do not
        // count.
        if (&t->owner() == &canvas.owner()) break;
    }
    return true;
}

// Depth-first walk in draw order carrying the nearest canvas and whether a
// canvas group above blocks ray-casts.
void CollectHits(const GameObject& object, const Canvas* canvas, bool blocked, Vector2 point, int& depth,
                 std::vector<RaycastResult>& hits) {
    // Leaves out the whole subtree, and depth does not advance for it.
    if (!object.activeInHierarchy() || object.IsDestroyPending()) return;
    // An enabled canvas here replaces the inherited one for this object and its descendants. The
    // pointer is passed by value, so siblings keep the outer canvas.
    for (const auto& c : object.GetComponents<Canvas>())
        if (c->enabled()) {
            canvas = c.Get();
            break;
        }
    // Only ever turns blocking on: a group further down cannot lift a block set above it.
    for (const auto& group : object.GetComponents<CanvasGroup>())
        if (group->enabled() && !group->blocksRaycasts()) blocked = true;
    // Counts every visited object, with or without a graphic. It is passed by reference, so
    // numbers keep rising across children, roots and scenes and no two objects share one.
    ++depth;
    if (canvas && !blocked) {
        for (const auto& graphic : object.GetComponents<Graphic>()) {
            if (!graphic->isActiveAndEnabled() || !graphic->raycastTarget()) continue;
            auto* rect = dynamic_cast<const RectTransform*>(&object.transformRef());
            if (!rect || !HitsRect(*rect, point)) continue;
            bool raycastable = false;
            for (const auto& r : canvas->owner().GetComponents<GraphicRaycaster>())
                if (r->isActiveAndEnabled()) raycastable = true;
            if (!raycastable || !FiltersAccept(object, *canvas, point)) continue;
            hits.push_back({object.transformRef().gameObject(), canvas->renderOrder(), depth, canvas->eventCamera()});
            // One hit per object is enough, because events target objects rather than single
            // graphics.
            break;
        }
    }
    const Transform& t = object.transformRef();
    for (int i = 0; i < t.childCount(); ++i) CollectHits(t.ChildAt(i).owner(), canvas, blocked, point, depth, hits);
}

}  // namespace

Ref<EventSystem> EventSystem::current() {
    auto& systems = EnabledSystems();
    return systems.empty() ? Ref<EventSystem>() : systems.back();
}

void EventSystem::OnEnable() { EnabledSystems().push_back(Ref<EventSystem>(this)); }

void EventSystem::OnDisable() {
    // Cast to the Object base first, so that the address compared with Key() is that of the base.
    const void* key = static_cast<const Object*>(this);
    std::erase_if(EnabledSystems(), [key](const Ref<EventSystem>& s) { return s.Key() == key; });
}

void EventSystem::InjectTap(Vector2 screenPoint) { PendingTaps().push_back(screenPoint); }

std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 point) {
    std::vector<RaycastResult> hits;
    int depth = 0;
    std::vector<Scene> scenes = SceneManager::GetLoadedScenes();
    // Walked last, so its objects get the highest depths and win over other scenes at equal render
    // order.
    scenes.push_back(SceneManager::GetDontDestroyOnLoadScene());
    for (const Scene& scene : scenes)
        for (const auto& root : scene.GetRootGameObjects())
            if (root) CollectHits(*root, nullptr, false, point, depth, hits);
    // Hits given as (order, depth) of (0,9), (5,2) and (5,3) come out as (5,3), (5,2), (0,9):
    // depth matters only within one render order.
    std::stable_sort(hits.begin(), hits.end(), [](const RaycastResult& a, const RaycastResult& b) {
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
        return a.depth > b.depth;
    });
    return hits;
}

Ref<GameObject> EventSystem::GetEventHandler(const Ref<GameObject>& start, UIEvent event) {
    if (!start) return {};
    for (const Transform* t = &start->transformRef(); t; t = t->ParentPtr())
        for (const auto& c : t->owner().GetComponents())
            if (auto* h = dynamic_cast<IUIEventHandler*>(c.Get()); h && h->HandlesUIEvent(event)) {
                // An inactive handler does not end the search; another component on this object or
                // an ancestor may still take the event.
                if (auto* b = dynamic_cast<Behaviour*>(c.Get()); b && !b->isActiveAndEnabled()) continue;
                return t->owner().transformRef().gameObject();
            }
    return {};
}

// Calls each active handling component on the target, passing the same data, so a later one sees
// what an earlier one changed. Returns true if at least one was called.
bool EventSystem::Execute(const Ref<GameObject>& target, UIEvent event, PointerEventData& data) {
    if (!target) return false;
    bool handled = false;
    // A handler may add or destroy components: walk a snapshot and re-check.
    for (const auto& c : target->GetComponents()) {
        if (!c) continue;
        auto* h = dynamic_cast<IUIEventHandler*>(c.Get());
        if (!h || !h->HandlesUIEvent(event)) continue;
        // Checked just before the call, so a component that an earlier handler disabled is
        // skipped.
        if (auto* b = dynamic_cast<Behaviour*>(c.Get()); b && !b->isActiveAndEnabled()) continue;
        h->OnUIEvent(event, data);
        handled = true;
    }
    return handled;
}

Ref<GameObject> EventSystem::ExecuteHierarchy(const Ref<GameObject>& start, UIEvent event, PointerEventData& data) {
    Ref<GameObject> target = GetEventHandler(start, event);
    if (target) Execute(target, event, data);
    return target;
}

void EventSystem::SetSelectedGameObject(const Ref<GameObject>& object) {
    if (selected_ == object) return;
    PointerEventData data;
    // Deselect runs while selected_ still names the old object; Select runs after the change, so
    // its handlers read the new one.
    if (Ref<GameObject> old = selected_) {
        data.selectedObject = old;
        Execute(old, UIEvent::Deselect, data);
    }
    selected_ = object;
    if (object) {
        data.selectedObject = object;
        Execute(object, UIEvent::Select, data);
    }
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    // Uses find because indexing would insert a record; an unknown pointer id is simply over
    // nothing.
    auto it = pointers_.find(pointerId);
    return it != pointers_.end() && it->second.pointerEnter;
}

// Exit is raised while pointerEnter still holds the old object, and enter once it holds the new
// one. Both climb to a handler, so moving between two children of one handler raises exit and then
// enter on it.
void EventSystem::UpdateHover(PointerEventData& data, const Ref<GameObject>& hit) {
    if (data.pointerEnter == hit && !data.pointerEnter.IsDestroyed()) return;
    if (Ref<GameObject> old = data.pointerEnter) ExecuteHierarchy(old, UIEvent::PointerExit, data);
    data.pointerEnter = hit;
    if (hit) ExecuteHierarchy(hit, UIEvent::PointerEnter, data);
}

// Starts a gesture: refreshes the hit and hover, then records the press target and the drag target
// that MoveTo and Release work with.
void EventSystem::Press(PointerEventData& data, Vector2 position) {
    auto hits = RaycastAll(position);
    Ref<GameObject> hit = hits.empty() ? Ref<GameObject>() : hits.front().gameObject;
    data.delta = position - data.position;
    data.position = position;
    data.pressPosition = position;
    data.pointerCurrentRaycast = hit;
    data.enterEventCamera = hits.empty() ? Ref<Camera>() : hits.front().eventCamera;
    data.pressEventCamera = data.enterEventCamera;
    data.eligibleForClick = true;
    data.dragging = false;
    data.used = false;
    UpdateHover(data, hit);

    Ref<GameObject> pressed = ExecuteHierarchy(hit, UIEvent::PointerDown, data);
    // With no handler for the down event, the click handler becomes the press target, so a
    // component that takes only clicks can still be clicked in Release.
    if (!pressed) pressed = GetEventHandler(hit, UIEvent::PointerClick);
    float now = Time::unscaledTime();
    // lastPress is set by Release, so this compares with the previous finished press. Presses on
    // one object at 10.0, 10.2 and 10.6 s count 1, 2, 1, since the last gap of 0.4 s is too long.
    if (pressed && pressed == data.lastPress && now - data.clickTime < kDoubleClickSeconds)
        ++data.clickCount;
    else
        data.clickCount = 1;
    data.clickTime = now;
    data.pointerPress = pressed;
    data.rawPointerPress = hit;
    // A press selects the interactable button it lands on.
    if (Ref<GameObject> clickable = GetEventHandler(hit, UIEvent::PointerClick)) {
        if (auto button = clickable->GetComponent<Button>(); button && button->IsInteractable())
            SetSelectedGameObject(clickable);
    }
    // Only a candidate so far: BeginDrag waits for MoveTo. A handler that clears useDragThreshold
    // here lets the next MoveTo begin the drag without the distance test.
    data.pointerDrag = GetEventHandler(hit, UIEvent::Drag);
    if (data.pointerDrag) Execute(data.pointerDrag, UIEvent::InitializePotentialDrag, data);
}

void EventSystem::MoveTo(PointerEventData& data, Vector2 position) {
    data.delta = position - data.position;
    data.position = position;
    auto hits = RaycastAll(position);
    Ref<GameObject> hit = hits.empty() ? Ref<GameObject>() : hits.front().gameObject;
    data.pointerCurrentRaycast = hit;
    data.enterEventCamera = hits.empty() ? Ref<Camera>() : hits.front().eventCamera;
    UpdateHover(data, hit);
    // Without a drag target a move updates only position, hit and hover.
    if (!data.pointerDrag) return;
    if (!data.dragging) {
        Vector2 moved = position - data.pressPosition;
        float threshold = static_cast<float>(pixelDragThreshold_);
        // Compares squared lengths, which avoids a square root. With the default threshold of 10,
        // a move of (6,7) gives 85 < 100 and waits, while (6,8) gives 100 and begins the drag.
        if (data.useDragThreshold && moved.x * moved.x + moved.y * moved.y < threshold * threshold) return;
        Execute(data.pointerDrag, UIEvent::BeginDrag, data);
        data.dragging = true;
        // Once a drag has begun, Release raises no click, even over the pressed object.
        data.eligibleForClick = false;
    }
    // Tested again because the BeginDrag handler may have destroyed the target. The first Drag
    // follows BeginDrag in the same call.
    if (data.pointerDrag) Execute(data.pointerDrag, UIEvent::Drag, data);
}

// Ends the gesture in a fixed order: up, then click or drop, then end drag. The press and drag
// fields are cleared only afterwards, so handlers can still read them.
void EventSystem::Release(PointerEventData& data, Vector2 position, bool leaves) {
    // A changed position goes through MoveTo first, which refreshes the hit and may begin or
    // continue a drag; otherwise the last ray-cast's hit is used.
    if (!(data.position.x == position.x && data.position.y == position.y)) MoveTo(data, position);
    Ref<GameObject> hit = data.pointerCurrentRaycast;
    if (data.pointerPress) Execute(data.pointerPress, UIEvent::PointerUp, data);
    Ref<GameObject> clickHandler = GetEventHandler(hit, UIEvent::PointerClick);
    // A click needs the handler found under the release to be the object that took the press.
    if (data.pointerPress && data.pointerPress == clickHandler && data.eligibleForClick)
        Execute(data.pointerPress, UIEvent::PointerClick, data);
    else if (data.dragging && hit)
        ExecuteHierarchy(hit, UIEvent::Drop, data);
    if (data.dragging && data.pointerDrag) Execute(data.pointerDrag, UIEvent::EndDrag, data);
    data.eligibleForClick = false;
    data.lastPress = data.pointerPress;
    data.pointerPress = nullptr;
    data.rawPointerPress = nullptr;
    data.pointerDrag = nullptr;
    data.dragging = false;
    // Touches and taps cease to exist on release and so leave what they hovered; the mouse stays
    // where it is.
    if (leaves) UpdateHover(data, nullptr);
}

void EventSystem::ProcessKeys() {
    // This copy fixes the target for the whole call: if a handler changes the selection, the
    // remaining key events still go to the object selected at the start.
    Ref<GameObject> selected = selected_;
    if (!selected) return;
    PointerEventData data;
    data.selectedObject = selected;
    Execute(selected, UIEvent::UpdateSelected, data);
    if (Input::GetKeyDown(KeyCode::Return)) Execute(selected, UIEvent::Submit, data);
    if (Input::GetKeyDown(KeyCode::Escape)) Execute(selected, UIEvent::Cancel, data);
    for (KeyCode key : {KeyCode::UpArrow, KeyCode::DownArrow, KeyCode::LeftArrow, KeyCode::RightArrow})
        if (Input::GetKeyDown(key)) Execute(selected, UIEvent::Move, data);
}

void EventSystem::Update() {
    if (current().Get() != this) return;
    ProcessKeys();
    for (const Touch& touch : Input::touches()) {
        // Creates the record on first use. Records are kept after release, so lastPress and
        // clickTime survive for click counting when a finger id returns.
        PointerEventData& data = pointers_[touch.fingerId];
        data.pointerId = touch.fingerId;
        switch (touch.phase) {
            case TouchPhase::Began: Press(data, touch.position); break;
            case TouchPhase::Moved:
            case TouchPhase::Stationary: MoveTo(data, touch.position); break;
            case TouchPhase::Ended:
            case TouchPhase::Canceled: Release(data, touch.position, true); break;
        }
    }
    // The mouse is read only in frames without touches. Its record uses -1, the default id of
    // IsPointerOverGameObject.
    if (Input::touchCount() == 0) {
        Vector3 mouse = Input::mousePosition();
        Vector2 position{mouse.x, mouse.y};
        PointerEventData& data = pointers_[-1];
        data.pointerId = -1;
        if (Input::GetMouseButtonDown(0))
            Press(data, position);
        else if (Input::GetMouseButtonUp(0))
            Release(data, position, false);
        else if (Input::GetMouseButton(0))
            MoveTo(data, position);
    }
    // Taps are handled one by one; a tap's handlers may inject more taps,
    // which wait for the next frame.
    std::deque<Vector2> taps;
    // Swapping empties the shared queue before any handler runs, so InjectTap never alters the
    // deque being iterated.
    taps.swap(PendingTaps());
    for (Vector2 point : taps) {
        PointerEventData& data = pointers_[kTapPointerId];
        data.pointerId = kTapPointerId;
        // Set before Press so that its delta comes out as zero instead of the jump from the
        // previous tap.
        data.position = point;
        Press(data, point);
        Release(data, point, true);
    }
}

}  // namespace engine
