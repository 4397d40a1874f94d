#pragma once
// UIRenderer and UIMeshRenderer: a mesh drawn as a UI graphic.
//
// UIRenderer is a UI graphic with a show switch (bShow, scripts: Enable);
// setting it regenerates the geometry, and while it is off nothing is drawn.
//
// UIMeshRenderer draws the mesh of the MeshFilter on its object inside its
// rectangle, with the material of the MeshRenderer there, which it switches
// off so that only the UI copy is drawn. The mesh is taken as lying in -1..1
// on x and y, and that square is stretched over the whole rectangle whatever
// the pivot: a vertex (0.5, -0.5, 0) in a centred 200 x 100 rectangle is
// drawn at (50, -25, 0), and at pivot (1, 1) the mesh still covers the
// rectangle. z is kept. Vertex colours come from the graphic's colour, or
// from the mesh's colours with mColorRender Vertex.
//
// Material: one set on the graphic is kept; without one the renderer's
// shared material is drawn, else the default. When the renderer's shared
// material changes, the renderer is taken up again (Initialize), which
// leaves a material set on the graphic alone. Never a ray-cast target.
// Main thread only.
#include <cstdint>
#include <vector>

#include "engine/Math.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Graphic.h"

namespace tideshell {

class UIRenderer : public engine::Graphic {
    ENGINE_COMPONENT(UIRenderer, engine::Graphic)
public:
    UIRenderer() = default;

    bool bShow = true;
    bool Enable() const { return bShow; }
    void SetEnable(bool show) {
        bShow = show;
        SetVerticesDirty();
    }

    static void DescribeType(engine::ComponentTypeBuilder<UIRenderer>& type);
};

enum class ColorRender : std::int32_t { Defualt = 0, Vertex = 1 };

class UIMeshRenderer : public UIRenderer {
    ENGINE_COMPONENT(UIMeshRenderer, UIRenderer)
public:
    UIMeshRenderer() = default;

    engine::Ref<engine::Transform> _transform;
    engine::Ref<engine::MeshFilter> mFilter;
    engine::Ref<engine::MeshRenderer> mRenderer;
    engine::Ref<engine::Texture2D> m_Texture;
    ColorRender mColorRender = ColorRender::Defualt;
    engine::Vector3 vTemp;
    bool allocArray = false;
    std::vector<engine::Vector3> vertices;
    std::vector<engine::Vector2> uv;
    std::vector<engine::Color32> colors32;
    std::vector<int> triangles;
    engine::Rect m_Rect;

    // Finds the transform, the mesh filter (copying its mesh) and the mesh
    // renderer (switching it off) where missing; false when the filter or
    // the renderer is not there. Clears m_Texture and marks everything dirty.
    bool Initialize();
    // The rectangle as (x, y, x + width, y + height); kept in m_Rect.
    engine::Vector4 GetDrawingDimensions();

    engine::Ref<engine::Material> material() const override;
    // m_Texture, else the material's main texture, else the white texture.
    engine::Ref<engine::Texture2D> mainTexture() const override;

    static void DescribeType(engine::ComponentTypeBuilder<UIMeshRenderer>& type);

protected:
    void Awake() override;
    void Update() override;
    void OnPopulateMesh(engine::VertexHelper& vh) override;

private:
    void CopyMesh();

    // The renderer's shared material when it was last taken up.
    engine::Ref<engine::Material> adopted_;
};

}  // namespace tideshell
