/*
 * Publishes the static settings, platform flags, quality levels and layer tables to one script
 * state. Values that can change at run time are bound as getters or field addresses, so a script
 * read goes to the live C++ static; fixed names and ids are bound as constants. The two layer
 * classes are filled from local tables in loops, which keeps each script name beside the C++
 * member it stands for.
 */
#include "core/CoreExports.h"

#include "core/BasicDefine.h"
#include "core/GameLayerDefine.h"
#include "core/GameLayerSortDefine.h"
#include "core/SysDefines.h"
#include "luabind/Luabind.h"

namespace tideshell {

// The getters and field addresses refer to C++ statics, so states registered separately see the
// same Channel, GamePackage and layer numbers.
void RegisterCoreExports(luabind::State& state) {
    // Enumerator names are spelled out by hand: a value added to the enum in SysDefines.h reaches
    // scripts by name only once it has a row here. The same holds for ChannelType below.
    luabind::Enum<PlatformType>(state, "PlatformType",
                                {{"Unknown", PlatformType::Unknown},
                                 {"Android", PlatformType::Android},
                                 {"IOS", PlatformType::IOS},
                                 {"Windows", PlatformType::Windows}});
    luabind::Enum<ChannelType>(state, "ChannelType",
                               {{"Unknown", ChannelType::Unknown},
                                {"Android", ChannelType::Android},
                                {"IOS", ChannelType::IOS},
                                {"Windows", ChannelType::Windows}});
    // The URLs are worked out on each read, so they follow a later change of the base URL or of
    // Channel: with Channel at IOS, AppSettingsUrl ends in "/appsettings/ios.txt". Channel and
    // ChannelCode are separate variables, and changing one leaves the other as it was. The CA file
    // and the URL setters are not bound here.
    luabind::Class<SysDefines>(state, "SysDefines")
        .StaticProperty("Platform", [] { return SysDefines::Platform; })
        .StaticField("Channel", &SysDefines::Channel)
        .StaticProperty("ResourceBaseUrl", &SysDefines::ResourceBaseUrl)
        .StaticProperty("RootUrl", &SysDefines::RootUrl)
        .StaticProperty("PackageRootUrl", &SysDefines::PackageRootUrl)
        .StaticProperty("AssetBundleRootUrl", &SysDefines::AssetBundleRootUrl)
        .StaticProperty("AppSettingsUrl", &SysDefines::AppSettingsUrl)
        .StaticField("GamePackage", &SysDefines::GamePackage)
        .StaticField("WIDTH", &SysDefines::WIDTH)
        .StaticField("HEIGHT", &SysDefines::HEIGHT)
        .StaticField("Version", &SysDefines::Version)
        .StaticField("ChannelCode", &SysDefines::ChannelCode);
    // Only the getters of the flags are bound, not their Set functions. Init is the one bound call
    // that changes them, and it replaces the whole set together and applies its side effects on
    // logging and checks again.
    luabind::Class<BasicDefine>(state, "BasicLib.BasicDefine")
        .StaticProperty("EDITOR", &BasicDefine::EDITOR)
        .StaticProperty("ANDROID", &BasicDefine::ANDROID)
        .StaticProperty("IPHONE", &BasicDefine::IPHONE)
        .StaticProperty("WINDOW", &BasicDefine::WINDOW)
        .StaticProperty("MAC", &BasicDefine::MAC)
        .StaticProperty("MOBILE", &BasicDefine::MOBILE)
        .StaticProperty("MOBILE_ANDROID", &BasicDefine::MOBILE_ANDROID)
        .StaticProperty("MOBILE_IPHONE", &BasicDefine::MOBILE_IPHONE)
        .StaticProperty("ENABLE_LOG", &BasicDefine::ENABLE_LOG)
        .StaticProperty("ENABLE_HOT", &BasicDefine::ENABLE_HOT)
        .StaticFunction("Init", &BasicDefine::Init);
    luabind::Class<GameGraphicQuality>(state, "GameGraphicQuality")
        .Constant("LOW_QUALITY", GameGraphicQuality::LOW_QUALITY)
        .Constant("HIGH_QUALITY", GameGraphicQuality::HIGH_QUALITY);
    using L = GameLayerDefine;
    // Held in a named variable because the loops below add members to the same class binding.
    luabind::Class<L> layers(state, "GameLayerDefine");
    // The script name is the C++ constant's name, and the value is the engine's layer name, so
    // "LAYER_NAME_FISH_WALL" reads as "FishWall".
    const std::pair<const char*, const char*> names[] = {
        {"LAYER_NAME_BULLET", L::LAYER_NAME_BULLET},       {"LAYER_NAME_FISH", L::LAYER_NAME_FISH},
        {"LAYER_NAME_FISH_SKILL", L::LAYER_NAME_FISH_SKILL}, {"LAYER_NAME_DEFAULT", L::LAYER_NAME_DEFAULT},
        {"LAYER_NAME_UI", L::LAYER_NAME_UI},               {"LAYER_NAME_FISH_WALL", L::LAYER_NAME_FISH_WALL},
        {"LAYER_NAME_PLAYER", L::LAYER_NAME_PLAYER},       {"LAYER_NAME_ITEM", L::LAYER_NAME_ITEM},
        {"LAYER_NAME_WATER", L::LAYER_NAME_WATER},         {"LAYER_NAME_EFFECT", L::LAYER_NAME_EFFECT},
        {"LAYER_NAME_POSTPROCESSING", L::LAYER_NAME_POSTPROCESSING},
        {"LAYER_NAME_TERRAIN", L::LAYER_NAME_TERRAIN},     {"LAYER_NAME_HIDEUI", L::LAYER_NAME_HIDEUI},
    };
    // Converted to std::string so that the constant is bound as text rather than as a bare
    // character pointer.
    for (const auto& [name, value] : names) layers.Constant(name, std::string(value));
    using Layer = std::int32_t& (*)();
    // Function addresses, not numbers: building this table does not touch the engine's layer
    // table, which is read when an accessor is first called. It also lets scripts see later
    // changes: if Fish moves from 8 to 9 and Reload runs, the next script read gives 9.
    const std::pair<const char*, Layer> numbers[] = {
        {"LAYER_DEFAULT", &L::LAYER_DEFAULT},       {"LAYER_TRANSPARENTFX", &L::LAYER_TRANSPARENTFX},
        {"LAYER_IGNORERAYCAST", &L::LAYER_IGNORERAYCAST}, {"LAYER_WATER", &L::LAYER_WATER},
        {"LAYER_UI", &L::LAYER_UI},                 {"LAYER_HIDEUI", &L::LAYER_HIDEUI},
        {"LAYER_FISH", &L::LAYER_FISH},             {"LAYER_BULLET", &L::LAYER_BULLET},
        {"LAYER_FISH_SKILL", &L::LAYER_FISH_SKILL}, {"LAYER_PLAYER", &L::LAYER_PLAYER},
        {"LAYER_ITEM", &L::LAYER_ITEM},             {"LAYER_TERRAIN", &L::LAYER_TERRAIN},
        {"LAYER_POSTPROCESSING", &L::LAYER_POSTPROCESSING}, {"LAYER_FISH_WALL", &L::LAYER_FISH_WALL},
        {"LAYER_EFFECT", &L::LAYER_EFFECT},
    };
    // The closure copies the function pointer, since the local table is gone once registration
    // returns. Its deduced return type drops the reference, so it yields the current number and
    // not the storage.
    for (const auto& [name, layer] : numbers) layers.StaticProperty(name, [read = layer] { return read(); });
    // A script read of a mask can be the first one, and it then fixes the mask until Reload, just
    // as a C++ read does.
    layers.StaticProperty("HitFishLayer", &L::HitFishLayer)
        .StaticProperty("HitFishWallLayer", &L::HitFishWallLayer)
        .StaticProperty("HitBulletLayer", &L::HitBulletLayer)
        .StaticProperty("HitPlayerLayer", &L::HitPlayerLayer)
        .StaticFunction("Reload", &L::Reload);

    using S = GameLayerSortDefine;
    luabind::Class<S> sorts(state, "GameLayerSortDefine");
    // These eight names match the rows of NameToLayer, so each constant can be passed to it to get
    // the matching _Int id.
    const std::pair<const char*, const char*> sortNames[] = {
        {"Layer_Default", S::Layer_Default}, {"Layer_Lowest", S::Layer_Lowest}, {"Layer_Lower", S::Layer_Lower},
        {"Layer_Low", S::Layer_Low},         {"Layer_Normal", S::Layer_Normal}, {"Layer_High", S::Layer_High},
        {"Layer_Higher", S::Layer_Higher},   {"Layer_Highest", S::Layer_Highest},
    };
    for (const auto& [name, value] : sortNames) sorts.Constant(name, std::string(value));
    // The ids are compile-time constants and cannot go stale, unlike the object layer numbers
    // above.
    sorts.Constant("Layer_Default_Int", S::Layer_Default_Int)
        .Constant("Layer_Lowest_Int", S::Layer_Lowest_Int)
        .Constant("Layer_Lower_Int", S::Layer_Lower_Int)
        .Constant("Layer_Low_Int", S::Layer_Low_Int)
        .Constant("Layer_Normal_Int", S::Layer_Normal_Int)
        .Constant("Layer_High_Int", S::Layer_High_Int)
        .Constant("Layer_Higher_Int", S::Layer_Higher_Int)
        .Constant("Layer_Highest_Int", S::Layer_Highest_Int)
        .StaticFunction("NameToLayer", &S::NameToLayer);
}

}  // namespace tideshell
