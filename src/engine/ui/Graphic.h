#pragma once
// Graphic: the base of the UI controls that draw (texts, images). Holds the
// colour and whether the pointer ray-cast hits it. Main thread only.
#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class Graphic : public Behaviour {
    ENGINE_COMPONENT(Graphic, Behaviour)
public:
    Graphic() = default;

    Color color() const { return color_; }
    void SetColor(Color color) { color_ = color; }
    bool raycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool value) { raycastTarget_ = value; }

    static void DescribeType(ComponentTypeBuilder<Graphic>& type);

private:
    Color color_ = Color::white();
    bool raycastTarget_ = true;
};

}  // namespace engine
