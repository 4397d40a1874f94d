#include "shell/AssetLoaders.h"

#include "assets/AssetBundleManager.h"
#include "assets/ResourceManager.h"
#include "audio/AudioManager.h"
#include "engine/Resources.h"
#include "locale/ImageI18n.h"
#include "ui/UIManager.h"

namespace tideshell {

// The loaders hand out the shared objects the assets hold, so a window,
// image or sound keeps what it shows alive after its bundle is unloaded.
void InstallAssetLoaders() {
    // The built-in dialogs answer when no bundle has the window: the boot
    // and a lobby without its own templates can still ask and tell.
    UIManager::SetPrefabLoader([](const std::string& path) -> std::shared_ptr<const engine::Template> {
        if (const auto prefab = AssetBundleManager::LoadPrefab(path)) return prefab->shared();
        return engine::Resources::LoadTemplate(path);
    });
    ImageI18n::SetSpriteLoader([](const std::string& name) -> engine::SpritePtr {
        const auto sprite = AssetBundleManager::LoadSprite(name);
        return sprite ? sprite->sprite() : nullptr;
    });
    AudioManager::SetClipLoaders(
        [](const std::string& path) -> engine::AudioClipPtr {
            const auto clip = ResourceManager::Instance().Load<engine::AudioClipAsset>(path);
            return clip ? clip->clip() : nullptr;
        },
        [](const std::string& asset) -> engine::AudioClipPtr {
            const auto clip = AssetBundleManager::LoadAudio(asset);
            return clip ? clip->clip() : nullptr;
        });
}

}  // namespace tideshell
