#pragma once
// ImageI18n: shows the sprite of the active language on its scene object's
// UI image and/or sprite renderer. resourceKey is the sprite name pattern,
// "{0}" standing for the language identifier's name ("flag_{0}" gives
// "flag_ChineseSimplified").
//
// Main thread only. Sprites come from the installed sprite loader (the asset
// bundle manager's LoadSprite at start-up, a fixture in tests).
#include <functional>
#include <string>

#include "engine/Component.h"
#include "engine/ui/Sprite.h"

namespace tideshell {

class ImageI18n : public engine::Behaviour {
    ENGINE_COMPONENT(ImageI18n, engine::Behaviour)
public:
    // The sprite of that name, or nothing.
    using SpriteLoader = std::function<engine::SpritePtr(const std::string& name)>;

    ImageI18n() = default;

    // Loads the sprite for the active language; without a key, or when no
    // such sprite is found, nothing changes. The UI image also takes the
    // sprite's native size.
    void RefreshImage();

    std::string resourceKey;

    static void SetSpriteLoader(SpriteLoader loader);
    static void DescribeType(engine::ComponentTypeBuilder<ImageI18n>& type);

protected:
    void Start() override;
};

}  // namespace tideshell
