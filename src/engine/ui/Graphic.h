#pragma once
// Graphic: the base of the UI controls that draw (texts, images). Holds the
// colour, whether the pointer ray-cast hits it, its material and the mesh it
// draws.
//
// The material is a Ref: the graphic never owns it (see Material.h), so a
// material whose owner let it go reads back as a destroyed handle through
// materialRef(), and material() falls back to the default.
//
// Mesh: a change that alters what is drawn (colour, material, rectangle,
// enabling, a mesh effect switched on or off) marks the vertices dirty. The
// frame loop rebuilds the meshes of the dirty graphics that are active and
// enabled once per frame, before the render phase (FrameLoop.h); Rebuild
// does it at once. A rebuild clears the vertex buffer, lets the graphic fill
// it (OnPopulateMesh; the base draws one quad over its rectangle in its
// colour) and then runs the enabled mesh effects on the same object in
// component order (MeshEffect.h). The result reads back through
// vertexBuffer(). Main thread only.
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/bundle/ImageAssets.h"
#include "engine/bundle/Material.h"
#include "engine/ui/VertexHelper.h"

namespace engine {

class Graphic : public Behaviour {
    ENGINE_COMPONENT(Graphic, Behaviour)
public:
    Graphic();
    ~Graphic() override;

    Color color() const { return color_; }
    void SetColor(Color color);
    bool raycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool value) { raycastTarget_ = value; }

    // The material set, or the default when none is set or it is gone.
    virtual Ref<Material> material() const { return material_ ? material_ : defaultMaterial(); }
    // The material as set (empty when none; possibly destroyed).
    const Ref<Material>& materialRef() const { return material_; }
    // Empty: back to the default. Setting the material already set does
    // nothing; another one marks the vertices dirty (the mesh is rebuilt
    // with it; materialDirtyCount counts only explicit requests).
    virtual void SetMaterial(const Ref<Material>& material);
    // The UI default: a material of "Shaders/UI/UI-Default" that the engine
    // owns for the whole run.
    static Ref<Material> defaultMaterial();
    // The texture drawn: the material's "_MainTex" when it has one, else
    // the engine's white texture.
    virtual Ref<Texture2D> mainTexture() const;

    // Asks for the drawn mesh to be rebuilt with the current material; the
    // count of requests reads back.
    void SetMaterialDirty() { ++materialDirtyCount_; }
    int materialDirtyCount() const { return materialDirtyCount_; }
    void SetVerticesDirty() { verticesDirty_ = true; }
    bool verticesDirty() const { return verticesDirty_; }
    void SetAllDirty() {
        SetVerticesDirty();
        SetMaterialDirty();
    }

    // Rebuilds the mesh now, whatever the dirty state.
    void Rebuild();
    // The mesh of the last rebuild (empty before the first).
    const VertexHelper& vertexBuffer() const { return vertexBuffer_; }
    int rebuildCount() const { return rebuildCount_; }

    // The rectangle of the object's RectTransform in its local space (a
    // zero rectangle without one); the headless canvas has no pixel grid to
    // snap to.
    Rect GetPixelAdjustedRect() const;

    static void DescribeType(ComponentTypeBuilder<Graphic>& type);

protected:
    // Fills the cleared buffer with what the graphic draws.
    virtual void OnPopulateMesh(VertexHelper& vh);
    // One quad over rect in the graphic's colour, texture coordinates from
    // uv's corners.
    void AddQuad(VertexHelper& vh, Rect rect, Rect uv) const;
    void OnEnable() override { SetVerticesDirty(); }
    void OnRectTransformDimensionsChange() override { SetVerticesDirty(); }

private:
    Color color_ = Color::white();
    bool raycastTarget_ = true;
    Ref<Material> material_;
    int materialDirtyCount_ = 0;
    bool verticesDirty_ = true;
    int rebuildCount_ = 0;
    VertexHelper vertexBuffer_;
};

namespace detail {
// The frame loop's UI step: rebuilds the dirty graphics that are active and
// enabled; a rebuild that throws is logged and the others go on.
void RebuildDirtyGraphics();
}  // namespace detail

}  // namespace engine
