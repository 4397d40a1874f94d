#pragma once
// ResourceManager: assets of the application's built-in resources
// (engine::Resources) by path, cached for the process under path + short
// type name. Main thread only.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "core/Singleton.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Template.h"
#include "engine/TypeName.h"
#include "engine/bundle/Asset.h"
#include "engine/bundle/AudioClipAsset.h"
#include "engine/bundle/ImageAssets.h"

namespace tideshell {

class ResourceManager : public Singleton<ResourceManager> {
public:
    ResourceManager() = default;

    // The asset of class T at path, or empty (logged at info level) when
    // the resources hold none there or its bytes are not of T's kind.
    template <class T>
    engine::Ref<T> Load(const std::string& path) {
        const std::string key = path + CacheTypeName<T>();
        if (auto it = _cache.find(key); it != _cache.end()) {
            return engine::Ref<engine::Asset>(it->second.get()).template As<T>();
        }
        std::shared_ptr<T> asset = Make<T>(path);
        if (!asset) {
            engine::Log::Info("资源不存在path:" + path);
            return {};
        }
        engine::Ref<T> handle(asset.get());
        _cache.emplace(key, std::move(asset));
        return handle;
    }

    engine::Ref<engine::PrefabAsset> LoadPrefab(const std::string& path) { return Load<engine::PrefabAsset>(path); }
    // The picture an image component shows.
    engine::Ref<engine::SpriteAsset> LoadImage(const std::string& path) { return Load<engine::SpriteAsset>(path); }
    engine::Ref<engine::Font> LoadFont(const std::string& path) { return Load<engine::Font>(path); }
    // The headless engine frees unreferenced assets as their owners drop
    // them; the cache is kept either way.
    void UnloadUnusedAssets() {}

    // "engine::TextAsset" gives "TextAsset".
    static std::string ShortTypeName(const std::string& fullName);
    // The type name in a cache key: the engine object a load hands out, so
    // "Audio/click" loaded as an audio clip has the key "Audio/clickAudioClip".
    template <class T>
    static std::string CacheTypeName() {
        if constexpr (std::is_same_v<T, engine::AudioClipAsset>) return "AudioClip";
        else if constexpr (std::is_same_v<T, engine::SpriteAsset>) return "Sprite";
        else return ShortTypeName(engine::TypeName<T>());
    }

private:
    template <class T>
    static std::shared_ptr<T> Make(const std::string& path) {
        if constexpr (std::is_same_v<T, engine::PrefabAsset>) {
            auto parsed = engine::Resources::LoadTemplate(path);
            if (!parsed || parsed->isScene()) return nullptr;
            return std::make_shared<engine::PrefabAsset>(parsed->name(), std::move(parsed));
        } else {
            const auto bytes = std::is_same_v<T, engine::AudioClipAsset> ? LoadAudioBytes(path)
                                                                          : engine::Resources::LoadBytes(path);
            if (!bytes) return nullptr;
            try {
                return T::FromBytes(NameOf(path), *bytes);
            } catch (const std::exception&) {
                return nullptr;
            }
        }
    }
    static std::string NameOf(const std::string& path);
    // Sounds are addressed without their extension ("Audio/click"): the
    // path as given, then with ".wav", ".ogg" and ".mp3".
    static std::optional<std::vector<std::uint8_t>> LoadAudioBytes(const std::string& path);

    std::map<std::string, std::shared_ptr<engine::Asset>> _cache;
};

}  // namespace tideshell
