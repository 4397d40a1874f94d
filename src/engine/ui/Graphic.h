#pragma once
// Graphic: the base of the UI controls that draw (texts, images). Holds the
// colour, whether the pointer ray-cast hits it, and its material.
//
// The material is a Ref: the graphic never owns it (see Material.h), so a
// material whose owner let it go reads back as a destroyed handle through
// materialRef(), and material() falls back to the default. Main thread only.
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/bundle/Material.h"

namespace engine {

class Graphic : public Behaviour {
    ENGINE_COMPONENT(Graphic, Behaviour)
public:
    Graphic() = default;

    Color color() const { return color_; }
    void SetColor(Color color) { color_ = color; }
    bool raycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool value) { raycastTarget_ = value; }

    // The material set, or the default when none is set or it is gone.
    Ref<Material> material() const { return material_ ? material_ : defaultMaterial(); }
    // The material as set (empty when none; possibly destroyed).
    const Ref<Material>& materialRef() const { return material_; }
    // Empty: back to the default.
    void SetMaterial(const Ref<Material>& material) { material_ = material; }
    // The UI default: a material of "Shaders/UI/UI-Default" that the engine
    // owns for the whole run.
    static Ref<Material> defaultMaterial();

    // Asks for the drawn mesh to be rebuilt with the current material; the
    // count of requests reads back.
    void SetMaterialDirty() { ++materialDirtyCount_; }
    int materialDirtyCount() const { return materialDirtyCount_; }

    static void DescribeType(ComponentTypeBuilder<Graphic>& type);

private:
    Color color_ = Color::white();
    bool raycastTarget_ = true;
    Ref<Material> material_;
    int materialDirtyCount_ = 0;
};

}  // namespace engine
