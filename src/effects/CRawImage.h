#pragma once
// The UI extension graphics' shared pieces and CRawImage.
//
// UIGraphicExtension::s_defaultMaterial is the extension graphics' default
// material: the engine's UI default (a material of "Shaders/UI/UI-Default"
// held for the whole run).
//
// CRawImage (scripts: UIExt.CRawImage) shows the texture of a bundle sprite
// and draws nothing while it has none. It keeps the sprite it shows, so the
// texture stays while shown even when its bundle is unloaded. Greying swaps
// in one grey material shared by every CRawImage (a copy of the default
// material with grey switched on, made on first need); un-greying returns to
// the default material. Discrete gives the texture up (answering whether
// there was one) and, for a dynamic image, forgets its path; Reconstruct
// answers whether a path is left to load from again. Main thread only.
#include <string>

#include "engine/bundle/Material.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Sprite.h"

namespace tideshell {

class UIGraphicExtension {
public:
    static engine::Ref<engine::Material> s_defaultMaterial();
};

// A graphic that can release its resource.
class IDiscrete {
public:
    virtual ~IDiscrete() = default;
    virtual bool Discrete() = 0;
};

// A graphic that can tell whether its resource can be rebuilt.
class IReconstruct {
public:
    virtual ~IReconstruct() = default;
    virtual bool Reconstruct() = 0;
};

class CRawImage : public engine::RawImage, public IDiscrete, public IReconstruct {
    ENGINE_COMPONENT(CRawImage, engine::RawImage)
public:
    CRawImage() = default;

    // The grey material, made on first need (empty until then).
    static engine::Ref<engine::Material> globalGrayMat();

    std::string m_TexturePath;
    bool m_IsDynamic = false;
    bool m_isLoadAsync = true;

    bool IsDynamic() const { return m_IsDynamic; }
    void SetIsDynamic(bool value) { m_IsDynamic = value; }

    // Remembers path and shows the texture of the sprite there; a sprite
    // that cannot be loaded leaves the texture as it was (logged).
    // packageName is not used.
    void OnLoadedTexture(const std::string& packageName, const std::string& path);
    void SetGray(bool isGray);
    bool Discrete() override;
    bool Reconstruct() override { return !m_TexturePath.empty(); }

    static void DescribeType(engine::ComponentTypeBuilder<CRawImage>& type);

protected:
    void OnPopulateMesh(engine::VertexHelper& vh) override;

private:
    engine::SpritePtr shown_;
};

}  // namespace tideshell
