/*
 * Loads a bundle sprite for display, holds it while its texture is on screen, and switches between
 * the default and the shared grey material. OnLoadedTexture fills the path, sprite and texture;
 * Discrete empties the texture and sprite, and OnPopulateMesh emits geometry only between those
 * two. The grey material sits in a function-local static, so it outlives the images that use it.
 */
#include "effects/CRawImage.h"

#include <memory>

#include "assets/AssetBundleManager.h"
#include "effects/MaterialExtension.h"
#include "engine/Log.h"
#include "engine/bundle/ImageAssets.h"

namespace tideshell {
namespace {

// Returned by reference so that SetGray can fill the empty pointer in place.
std::shared_ptr<engine::Material>& GrayMaterial() {
    static std::shared_ptr<engine::Material> material;
    return material;
}

}  // namespace

engine::Ref<engine::Material> UIGraphicExtension::s_defaultMaterial() { return engine::Graphic::defaultMaterial(); }

engine::Ref<engine::Material> CRawImage::globalGrayMat() { return engine::MakeRef(GrayMaterial().get()); }

void CRawImage::DescribeType(engine::ComponentTypeBuilder<CRawImage>& type) {
    type.Field("m_TexturePath", &CRawImage::m_TexturePath)
        .Field("m_IsDynamic", &CRawImage::m_IsDynamic)
        .Field("m_isLoadAsync", &CRawImage::m_isLoadAsync);
}

void CRawImage::OnLoadedTexture(const std::string&, const std::string& path) {
    // Stored before loading, so after a failed load Reconstruct still answers true for a non-empty
    // path.
    m_TexturePath = path;
    engine::Ref<engine::SpriteAsset> sprite;
    try {
        sprite = AssetBundleManager::LoadSprite(path);
    } catch (const std::exception& e) {
        engine::Log::Error("CRawImage: loading " + path + " failed: " + e.what());
        return;
    }
    if (!sprite || !sprite->sprite()->texture()) {
        engine::Log::Error("CRawImage: no sprite at " + path);
        return;
    }
    shown_ = sprite->sprite();
    SetTexture(engine::MakeRef(shown_->texture().get()));
}

void CRawImage::SetGray(bool isGray) {
    if (MaterialExtension::IsGray(material()) == isGray) return;
    if (!isGray) {
        SetMaterial(UIGraphicExtension::s_defaultMaterial());
        return;
    }
    // The copy must be stored before globalGrayMat is called, because that function wraps whatever
    // pointer is held here.
    if (!GrayMaterial()) {
        GrayMaterial() = engine::Material::Copy(*UIGraphicExtension::s_defaultMaterial());
        MaterialExtension::SetGray(globalGrayMat(), true);
    }
    SetMaterial(globalGrayMat());
}

bool CRawImage::Discrete() {
    const bool had = static_cast<bool>(texture());
    if (had) {
        SetTexture({});
        shown_.reset();
    }
    // A non-dynamic image keeps its path, so it can be loaded again after its texture is released.
    if (m_IsDynamic) m_TexturePath.clear();
    return had;
}

void CRawImage::OnPopulateMesh(engine::VertexHelper& vh) {
    if (!texture()) return;
    RawImage::OnPopulateMesh(vh);
}

}  // namespace tideshell
