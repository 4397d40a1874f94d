// Assets inside downloaded bundles: the first byte picks the asset kind,
// the rest are the asset's bytes, loaded through an engine bundle as every
// asset class (PNG, WAV/Ogg/MP3 headers, materials, templates, fonts,
// skeleton data).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/bundle/AssetBundle.h"
#include "engine/bundle/AudioClipAsset.h"
#include "engine/bundle/ImageAssets.h"
#include "engine/bundle/Material.h"

namespace {

template <class T>
void Load(engine::AssetBundle& bundle) {
    if (const auto asset = bundle.LoadAsset<T>("Assets/a")) (void)asset->name();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const char* const kTypes[] = {"text", "bytes", "template", "sprite", "texture",
                                         "audio", "font", "material", "skeleton", "atlas"};
    if (size == 0) return 0;
    engine::BundleContainer container;
    container.Add("Assets/a", kTypes[data[0] % std::size(kTypes)], std::vector<std::uint8_t>(data + 1, data + size));
    const auto bundle = engine::AssetBundle::LoadFromMemory(container.ToBytes());
    if (!bundle) __builtin_trap();  // a container we wrote must read back
    Load<engine::TextAsset>(*bundle);
    Load<engine::PrefabAsset>(*bundle);
    Load<engine::SpriteAsset>(*bundle);
    Load<engine::Texture2D>(*bundle);
    Load<engine::AudioClipAsset>(*bundle);
    Load<engine::Font>(*bundle);
    Load<engine::Material>(*bundle);
    Load<engine::SkeletonDataAsset>(*bundle);
    Load<engine::AtlasAsset>(*bundle);
    bundle->Unload(true);
    return 0;
}
