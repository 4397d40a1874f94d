#pragma once
// ICanvasRaycastFilter: a component that decides, point by point, whether a
// ray-cast hit on its object (or on a graphic below it in the hierarchy)
// counts. The event system asks every enabled filter from the hit object up
// to its canvas; any that answers false lets the point pass through to what
// lies beneath. Main thread only.
#include "engine/Camera.h"
#include "engine/Math.h"

namespace engine {

class ICanvasRaycastFilter {
public:
    virtual ~ICanvasRaycastFilter() = default;
    // screenPoint as the event system reads it; eventCamera is the hit
    // canvas's event camera (null over overlay canvases).
    virtual bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) const = 0;
};

}  // namespace engine
