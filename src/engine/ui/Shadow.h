#pragma once
// Mesh effects of texts and images: Shadow draws a copy of the graphic in
// effectColor, offset by effectDistance; Outline draws it around the
// graphic. Headless, so only the settings and the enabled state read back.
// isOutline tells the outline kinds (Outline and any effect deriving from
// Shadow that outlines, which overrides it) from plain shadows.
// Main thread only.
#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class Shadow : public Behaviour {
    ENGINE_COMPONENT(Shadow, Behaviour)
public:
    Shadow() = default;

    Color effectColor{0, 0, 0, 0.5f};
    Vector2 effectDistance{1, -1};
    bool useGraphicAlpha = true;

    virtual bool isOutline() const { return false; }

    static void DescribeType(ComponentTypeBuilder<Shadow>& type);
};

class Outline : public Shadow {
    ENGINE_COMPONENT(Outline, Shadow)
public:
    Outline() = default;
    bool isOutline() const override { return true; }
};

}  // namespace engine
