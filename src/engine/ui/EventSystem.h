#pragma once
// EventSystem: turns pointer input into events on UI objects. Each frame
// (in its Update) it takes the frame's touches, the left mouse button and
// the taps injected through InjectTap, ray-casts each pointer position
// through the canvases and raises the entry points on the object hit:
// enter/exit, down, potential drag, begin drag once the pointer moved
// dragThreshold pixels from the press, drag, up, click (press and release
// on the same object, with click counts: a press on the same object within
// 0.3 s of unscaled time of the previous press counts on), drop and end
// drag. A press on an interactable button selects the button's object.
// Return and Escape raise submit and cancel on the selected object;
// arrow keys raise move; update-selected runs every frame.
//
// Ray-cast: screen points are world x, y of the canvases (screen-space
// overlay). A graphic is hit when it is active, enabled, a ray-cast target,
// its rectangle holds the point, its nearest canvas has an enabled
// GraphicRaycaster and no canvas group above it blocks ray-casts. Hits sort
// by their canvas's render order, highest first, then by draw order (later
// in the hierarchy draws on top). An event goes to the first object from
// the hit upward with a component handling it (IUIEventHandler).
//
// One system is current: the last enabled one. Main thread only; handlers
// may create and destroy objects (targets are re-checked between events).
#include <deque>
#include <map>
#include <vector>

#include "engine/Component.h"
#include "engine/ui/PointerEventData.h"

namespace engine {

struct RaycastResult {
    Ref<GameObject> gameObject;
    int sortingOrder = 0;
    int depth = 0;  // draw order in the hierarchy
    Ref<Camera> eventCamera;  // the hit canvas's (Canvas::eventCamera)
};

class EventSystem : public Behaviour {
    ENGINE_COMPONENT(EventSystem, Behaviour)
public:
    EventSystem() = default;

    // The current system, empty when none is enabled.
    static Ref<EventSystem> current();

    int pixelDragThreshold() const { return pixelDragThreshold_; }
    void SetPixelDragThreshold(int pixels) { pixelDragThreshold_ = pixels; }

    // Hits at a screen point, topmost first.
    static std::vector<RaycastResult> RaycastAll(Vector2 screenPoint);
    // The first object from start upward that handles event; empty when none.
    static Ref<GameObject> GetEventHandler(const Ref<GameObject>& start, UIEvent event);
    // Raises event on the handler of start (see GetEventHandler); returns the
    // object that took it.
    static Ref<GameObject> ExecuteHierarchy(const Ref<GameObject>& start, UIEvent event, PointerEventData& data);
    // Raises event on target's own handling components only.
    static bool Execute(const Ref<GameObject>& target, UIEvent event, PointerEventData& data);

    // A press and release at point in the next frame this system runs
    // (thread: main). Taps are handled in injection order.
    static void InjectTap(Vector2 screenPoint);

    Ref<GameObject> currentSelectedGameObject() const { return selected_; }
    // Deselect on the old object, Select on the new one.
    void SetSelectedGameObject(const Ref<GameObject>& object);
    // Whether a pointer is over an object that receives events.
    bool IsPointerOverGameObject(int pointerId = -1) const;

    static void DescribeType(ComponentTypeBuilder<EventSystem>& type) {
        type.Field("pixelDragThreshold", &EventSystem::pixelDragThreshold_);
    }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void Press(PointerEventData& data, Vector2 position);
    void MoveTo(PointerEventData& data, Vector2 position);
    void Release(PointerEventData& data, Vector2 position, bool leaves);
    void UpdateHover(PointerEventData& data, const Ref<GameObject>& hit);
    void ProcessKeys();

    int pixelDragThreshold_ = 10;
    std::map<int, PointerEventData> pointers_;
    Ref<GameObject> selected_;
};

}  // namespace engine
