#include "core/CoreExports.h"

#include "core/BasicDefine.h"
#include "core/SysDefines.h"
#include "luabind/Luabind.h"

namespace tideshell {

void RegisterCoreExports(luabind::State& state) {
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
    luabind::Class<BasicDefine>(state, "BasicDefine")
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
}

}  // namespace tideshell
