#pragma once
// Static settings of the shell: platform and channel, and the resource
// server's addresses. The base URL and the CA file are settings: the
// executable sets them from its command line (--resource-url, --ca-file);
// without that they come from the environment (TIDESHELL_RESOURCE_URL,
// TIDESHELL_CA_FILE), else the base URL defaults to the local demo server
// and the CA file to the system trust store. Main thread.
#include <cstdint>
#include <string>
#include <string_view>

namespace tideshell {

enum class PlatformType : std::int32_t { Unknown = 0, Android = 1, IOS = 2, Windows = 3 };
enum class ChannelType : std::int32_t { Unknown = 0, Android = 1, IOS = 2, Windows = 3 };

std::string_view ToString(PlatformType platform);
std::string_view ToString(ChannelType channel);

class SysDefines {
public:
    static constexpr const char* kDefaultResourceBaseUrl = "https://127.0.0.1:8443";
    static constexpr const char* kResourceUrlEnvironment = "TIDESHELL_RESOURCE_URL";
    static constexpr const char* kCaFileEnvironment = "TIDESHELL_CA_FILE";

    // The design size the screen adaptation scales from.
    static inline float WIDTH = 1920.0f;
    static inline float HEIGHT = 1080.0f;
    // The application's version code; set at start-up by the controller.
    static inline std::int32_t Version = 0;
    static constexpr PlatformType Platform = PlatformType::Android;
    static inline ChannelType Channel = ChannelType::Android;
    static inline std::int32_t ChannelCode = static_cast<std::int32_t>(ChannelType::Android);
    // The game package the scripts are entering or in; empty in the lobby.
    // Set by the scripts, read by LuaManager::Entry.
    static inline std::string GamePackage;

    // The resource server's base URL (scheme, host and port, no trailing "/").
    static const std::string& ResourceBaseUrl();
    // Sets the base URL; throws std::invalid_argument unless it is an
    // https:// URL without query or fragment. A trailing "/" is dropped.
    static void SetResourceBaseUrl(std::string_view url);
    // The CA file that validates the resource server; empty for the
    // system trust store. Validation itself is never switched off.
    static const std::string& CaFile();
    static void SetCaFile(std::string_view path);
    // Re-reads both settings from the environment (defaults where unset).
    // Throws std::invalid_argument for a URL that is not https://.
    static void LoadResourceSettingsFromEnvironment();
    // For start-up: throws std::invalid_argument when the CA file set is not
    // a readable file, so a typo is reported at once rather than as a
    // certificate failure of every download.
    static void CheckCaFile();

    // ResourceBaseUrl + "/res".
    static std::string RootUrl();
    // RootUrl + "/packages".
    static std::string PackageRootUrl();
    // RootUrl + "/assetbundles/" + the platform's name in lower case.
    static std::string AssetBundleRootUrl();
    // RootUrl + "/appsettings/" + the channel's name in lower case + ".txt".
    static std::string AppSettingsUrl();
};

}  // namespace tideshell
