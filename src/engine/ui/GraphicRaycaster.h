#pragma once
// GraphicRaycaster: lets the event system hit the graphics of the canvas on
// its object (graphics whose nearest canvas is that one). A canvas without
// an enabled raycaster receives no pointer events. Main thread only.
#include "engine/Component.h"

namespace engine {

class GraphicRaycaster : public Behaviour {
    ENGINE_COMPONENT(GraphicRaycaster, Behaviour)
public:
    GraphicRaycaster() = default;

    bool ignoreReversedGraphics() const { return ignoreReversedGraphics_; }
    void SetIgnoreReversedGraphics(bool value) { ignoreReversedGraphics_ = value; }

    static void DescribeType(ComponentTypeBuilder<GraphicRaycaster>& type) {
        type.Field("ignoreReversedGraphics", &GraphicRaycaster::ignoreReversedGraphics_);
    }

private:
    bool ignoreReversedGraphics_ = true;
};

}  // namespace engine
