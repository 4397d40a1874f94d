/*
 * Holds the resource server's base URL and CA file in one lazily loaded struct and builds the
 * download addresses from them. The first access loads both from the environment, and the setters
 * then replace them one at a time. Each URL passes through Normalised before it is stored, so the
 * address builders can simply append their paths.
 */
#include "core/SysDefines.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace tideshell {
namespace {

struct ResourceSettings {
    std::string baseUrl;
    std::string caFile;
    bool loaded = false;
};

std::string Normalised(std::string_view url) {
    if (url.rfind("https://", 0) != 0 || url.size() <= 8) {
        throw std::invalid_argument("the resource URL must start with https:// and name a host: '" +
                                    std::string(url) + "'");
    }
    if (url.find_first_of("?# \t\r\n") != std::string_view::npos) {
        throw std::invalid_argument("the resource URL must not hold a query, a fragment or blanks: '" +
                                    std::string(url) + "'");
    }
    while (url.size() > 8 && url.back() == '/') url.remove_suffix(1);
    return std::string(url);
}

void LoadFromEnvironment(ResourceSettings& settings) {
    const char* url = std::getenv(SysDefines::kResourceUrlEnvironment);
    // A variable that is set but empty counts as unset. A bad URL throws before anything is
    // stored, so loaded stays as it was.
    settings.baseUrl = Normalised(url && *url ? url : SysDefines::kDefaultResourceBaseUrl);
    const char* ca = std::getenv(SysDefines::kCaFileEnvironment);
    settings.caFile = ca ? ca : "";
    settings.loaded = true;
}

ResourceSettings& Settings() {
    static ResourceSettings settings;
    // Setters come through here too, so a bad URL in the environment throws from whichever call is
    // first.
    if (!settings.loaded) LoadFromEnvironment(settings);
    return settings;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    // The cast to unsigned char is needed because std::tolower is undefined for negative values.
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

}  // namespace

std::string_view ToString(PlatformType platform) {
    switch (platform) {
        case PlatformType::Android: return "Android";
        case PlatformType::IOS: return "IOS";
        case PlatformType::Windows: return "Windows";
        case PlatformType::Unknown: break;
    }
    return "Unknown";
}

std::string_view ToString(ChannelType channel) {
    // Relies on both enums giving the same number to the same name; keep them in step.
    return ToString(static_cast<PlatformType>(static_cast<std::int32_t>(channel)));
}

const std::string& SysDefines::ResourceBaseUrl() { return Settings().baseUrl; }

void SysDefines::SetResourceBaseUrl(std::string_view url) { Settings().baseUrl = Normalised(url); }

const std::string& SysDefines::CaFile() { return Settings().caFile; }

void SysDefines::SetCaFile(std::string_view path) { Settings().caFile = std::string(path); }

void SysDefines::LoadResourceSettingsFromEnvironment() { LoadFromEnvironment(Settings()); }

void SysDefines::CheckCaFile() {
    const std::string& path = CaFile();
    if (path.empty()) return;
    std::ifstream in(path, std::ios::binary);
    std::error_code error;
    // Opening a directory can succeed on Linux, hence the second test. The error_code overload
    // returns false on failure instead of throwing its own exception type.
    if (!in || !std::filesystem::is_regular_file(path, error)) {
        throw std::invalid_argument("the CA file '" + path + "' is not a readable file");
    }
}

std::string SysDefines::RootUrl() { return ResourceBaseUrl() + "/res"; }

std::string SysDefines::PackageRootUrl() { return RootUrl() + "/packages"; }

std::string SysDefines::AssetBundleRootUrl() { return RootUrl() + "/assetbundles/" + Lower(ToString(Platform)); }

// Channel can change at run time, unlike Platform, so this address is built afresh on each call.
std::string SysDefines::AppSettingsUrl() { return RootUrl() + "/appsettings/" + Lower(ToString(Channel)) + ".txt"; }

}  // namespace tideshell
