/*
 * Builds and refreshes the meshes of UI graphics. Constructors and destructors keep a global list
 * of live graphics; setters only mark vertices dirty, and RebuildDirtyGraphics later walks the
 * list and calls Rebuild on those due. Rebuild fills the buffer through OnPopulateMesh and passes
 * it to the mesh effects, which in turn can mark their graphic dirty.
 */
#include "engine/ui/Graphic.h"

#include <algorithm>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/RectTransform.h"
#include "engine/ui/MeshEffect.h"

namespace engine {
namespace {

// Every live graphic, in order of creation. Never destroyed: the world's objects, a static too, take
// their graphics with them at exit, after a list of static duration would already be gone.
std::vector<Graphic*>& LiveGraphics() {
    static auto* const graphics = new std::vector<Graphic*>();
    return *graphics;
}

}  // namespace

Graphic::Graphic() { LiveGraphics().push_back(this); }

Graphic::~Graphic() { std::erase(LiveGraphics(), this); }

void Graphic::DescribeType(ComponentTypeBuilder<Graphic>& type) {
    type.Field("color", &Graphic::color_).Field("raycastTarget", &Graphic::raycastTarget_);
}

void Graphic::SetColor(Color color) {
    if (color == color_) return;
    color_ = color;
    SetVerticesDirty();
}

void Graphic::SetMaterial(const Ref<Material>& material) {
    if (material == material_) return;
    material_ = material;
    SetVerticesDirty();
}

Ref<Material> Graphic::defaultMaterial() {
    // The static shared pointer keeps the material alive; the returned Ref does not own it.
    static const std::shared_ptr<Material> material = Material::Create(Shader::Find(Shader::kUIDefault));
    return Ref<Material>(material.get());
}

Ref<Texture2D> Graphic::mainTexture() const {
    const Ref<Material> drawn = material();
    if (drawn) {
        if (Ref<Texture2D> texture = drawn->GetTexture(Material::kMainTexture)) return texture;
    }
    return Texture2D::whiteTexture();
}

Rect Graphic::GetPixelAdjustedRect() const {
    const auto rect = transform().As<RectTransform>();
    return rect ? rect->rect() : Rect{};
}

void Graphic::OnPopulateMesh(VertexHelper& vh) { AddQuad(vh, GetPixelAdjustedRect(), Rect{0, 0, 1, 1}); }

void Graphic::AddQuad(VertexHelper& vh, Rect rect, Rect uv) const {
    const Color32 tint = ToColor32(color_);
    // Indices start after the vertices already present, so quads can be appended. With 4 vertices
    // in the buffer the triangles are 4,5,6 and 6,7,4.
    const int first = vh.currentVertCount();
    vh.AddVert({rect.x, rect.y, 0}, tint, {uv.x, uv.y});
    vh.AddVert({rect.x, rect.y + rect.height, 0}, tint, {uv.x, uv.y + uv.height});
    vh.AddVert({rect.x + rect.width, rect.y + rect.height, 0}, tint, {uv.x + uv.width, uv.y + uv.height});
    vh.AddVert({rect.x + rect.width, rect.y, 0}, tint, {uv.x + uv.width, uv.y});
    vh.AddTriangle(first, first + 1, first + 2);
    vh.AddTriangle(first + 2, first + 3, first);
}

void Graphic::Rebuild() {
    // Cleared before the mesh is filled, so a change made during the rebuild marks it dirty again
    // for a later pass. After an exception the flag stays clear, and the graphic is not retried
    // until something dirties it.
    verticesDirty_ = false;
    ++rebuildCount_;
    vertexBuffer_.Clear();
    OnPopulateMesh(vertexBuffer_);
    for (const auto& effect : GetComponents<BaseMeshEffect>())
        if (effect->isActiveAndEnabled()) effect->ModifyMesh(vertexBuffer_);
}

Ref<Graphic> BaseMeshEffect::graphic() const { return GetComponent<Graphic>(); }

void BaseMeshEffect::MarkGraphicDirty() const {
    if (const auto target = graphic()) target->SetVerticesDirty();
}

namespace detail {

void RebuildDirtyGraphics() {
    // A snapshot as refs: a rebuild may create or destroy graphics.
    std::vector<Ref<Graphic>> due;
    for (Graphic* graphic : LiveGraphics())
        if (graphic->verticesDirty() && graphic->isActiveAndEnabled() && !graphic->IsDestroyPending())
            due.emplace_back(graphic);
    for (const auto& graphic : due) {
        // An earlier rebuild in this loop may have destroyed this graphic.
        if (!graphic) continue;
        try {
            graphic->Rebuild();
        } catch (const std::exception& e) {
            Log::Exception(e, "rebuilding the mesh of " + graphic->name());
        }
    }
}

}  // namespace detail

}  // namespace engine
