/*
 * Draws a mesh as UI geometry by copying its arrays and stretching them to the graphic's
 * rectangle. Awake runs Initialize, which finds the components and takes the copy, and Update runs
 * it again once the renderer's shared material differs from adopted_. OnPopulateMesh then builds
 * the vertices from the copied arrays and the current rectangle, so a resize needs no new copy.
 */
#include "ui/UIMeshRenderer.h"

#include "engine/GameObject.h"
#include "engine/render/Mesh.h"

namespace tideshell {

using engine::Vector3;

void UIRenderer::DescribeType(engine::ComponentTypeBuilder<UIRenderer>& type) { type.Field("bShow", &UIRenderer::bShow); }

void UIMeshRenderer::DescribeType(engine::ComponentTypeBuilder<UIMeshRenderer>& type) {
    type.Field("mColorRender", &UIMeshRenderer::mColorRender);
}

void UIMeshRenderer::Awake() {
    SetRaycastTarget(false);
    if (!Initialize()) SetEnabled(false);
}

void UIMeshRenderer::Update() {
    if (mRenderer && mRenderer->sharedMaterial() != adopted_) Initialize();
}

bool UIMeshRenderer::Initialize() {
    if (!_transform) _transform = transform();
    if (!mFilter) {
        mFilter = GetComponent<engine::MeshFilter>();
        if (!mFilter) return false;
        CopyMesh();
    }
    if (!mRenderer) {
        mRenderer = GetComponent<engine::MeshRenderer>();
        if (!mRenderer) return false;
        mRenderer->SetEnabled(false);
    }
    // Emptied so that mainTexture falls back to the base class's choice instead of keeping a
    // texture from before the material change.
    m_Texture = {};
    adopted_ = mRenderer->sharedMaterial();
    SetAllDirty();
    return true;
}

void UIMeshRenderer::CopyMesh() {
    const engine::Ref<engine::Mesh> mesh = mFilter ? mFilter->sharedMesh() : engine::Ref<engine::Mesh>();
    if (!mesh) return;
    vertices = mesh->vertices();
    uv = mesh->uv();
    colors32.clear();
    for (const engine::Color& color : mesh->colors()) colors32.push_back(engine::ToColor32(color));
    triangles = mesh->triangles();
    // Set only after a real copy; with no mesh yet it stays false and OnPopulateMesh tries again.
    allocArray = true;
}

engine::Ref<engine::Material> UIMeshRenderer::material() const {
    if (materialRef()) return materialRef();
    if (mRenderer) {
        if (auto shared = mRenderer->sharedMaterial()) return shared;
    }
    return defaultMaterial();
}

engine::Ref<engine::Texture2D> UIMeshRenderer::mainTexture() const {
    if (m_Texture) return m_Texture;
    return Graphic::mainTexture();
}

engine::Vector4 UIMeshRenderer::GetDrawingDimensions() {
    m_Rect = GetPixelAdjustedRect();
    return {m_Rect.x, m_Rect.y, m_Rect.x + m_Rect.width, m_Rect.y + m_Rect.height};
}

void UIMeshRenderer::OnPopulateMesh(engine::VertexHelper& vh) {
    vh.Clear();
    if (!mFilter || !mFilter->sharedMesh() || !bShow) return;
    if (!allocArray) CopyMesh();
    const engine::Vector4 d = GetDrawingDimensions();
    // -1..1 onto x0..x1 and y0..y1: centre plus half the extent.
    const float centreX = (d.x + d.z) / 2, halfWidth = (d.z - d.x) / 2;
    // With pivot (1, 1) and 200 x 100, d is (-200, -100, 0, 0): centreX is -100, halfWidth 100,
    // and a vertex x of 0.5 lands at -50.
    const float centreY = (d.y + d.w) / 2, halfHeight = (d.w - d.y) / 2;
    const engine::Color32 tint = engine::ToColor32(color());
    // The counts must match because colours are read by vertex index; a mesh without colours falls
    // back to the tint.
    const bool vertexColours = mColorRender == ColorRender::Vertex && colors32.size() == vertices.size();
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        vTemp = Vector3{centreX + vertices[i].x * halfWidth, centreY + vertices[i].y * halfHeight, vertices[i].z};
        vh.AddVert(vTemp, vertexColours ? colors32[i] : tint, i < uv.size() ? uv[i] : engine::Vector2{});
    }
    // Leftover indices that form no full triangle are dropped: 7 indices give two triangles.
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) vh.AddTriangle(triangles[i], triangles[i + 1], triangles[i + 2]);
}

}  // namespace tideshell
