#pragma once
// The event record the event system hands to pointer and selection
// handlers. Handlers may read it and keep a copy; the system owns the live
// one per pointer. Main thread only.
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/Math.h"

namespace engine {

// One per entry point of the event system.
enum class UIEvent {
    BeginDrag,
    Cancel,
    Deselect,
    Drag,
    Drop,
    EndDrag,
    InitializePotentialDrag,
    Move,
    PointerClick,
    PointerDown,
    PointerEnter,
    PointerExit,
    PointerUp,
    Scroll,
    Select,
    Submit,
    UpdateSelected,
};

struct PointerEventData {
    int pointerId = 0;  // touch finger id, or -1 for the left mouse button
    Vector2 position{};
    Vector2 delta{};
    Vector2 pressPosition{};
    Vector2 scrollDelta{};
    // Clicks in a row on the same object (2 for the second of a double click).
    int clickCount = 0;
    float clickTime = 0;  // unscaled time of the last press
    bool dragging = false;
    bool eligibleForClick = false;
    bool useDragThreshold = true;
    Ref<GameObject> pointerEnter;     // object under the pointer
    Ref<GameObject> pointerPress;     // object that took the press
    Ref<GameObject> rawPointerPress;  // object hit at the press
    Ref<GameObject> lastPress;        // previous press target (click counting)
    Ref<GameObject> pointerDrag;      // object receiving the drag
    Ref<GameObject> pointerCurrentRaycast;
    Ref<GameObject> selectedObject;   // for selection events
    // The cameras the press and the current hit were seen through (their
    // canvas's event camera; empty over overlay canvases).
    Ref<Camera> pressEventCamera;
    Ref<Camera> enterEventCamera;
    bool used = false;
};

// Implemented by components that take event-system events. The system asks
// Handles first, then calls OnUIEvent on the first object up the hierarchy
// with a component that handles the event.
class IUIEventHandler {
public:
    virtual ~IUIEventHandler() = default;
    virtual bool HandlesUIEvent(UIEvent event) const = 0;
    virtual void OnUIEvent(UIEvent event, PointerEventData& eventData) = 0;
};

}  // namespace engine
