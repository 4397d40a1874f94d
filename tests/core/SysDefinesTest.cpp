/*
 * Checks that the resource addresses are built from one base setting, and that this setting comes
 * either from a validating setter or from environment variables with defaults behind them. The
 * settings are static, so the first test puts the old base back and the second ends by loading the
 * defaults.
 */
#include "core/SysDefines.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tideshell {
namespace {

TEST(SysDefines, ResourceUrlsDeriveFromTheBaseUrlSetting) {
    const std::string previous = SysDefines::ResourceBaseUrl();
    // The trailing slash is dropped on storing, so the joined paths don't get a double slash.
    SysDefines::SetResourceBaseUrl("https://res.example.test:9443/");
    EXPECT_EQ(SysDefines::RootUrl(), "https://res.example.test:9443/res");
    EXPECT_EQ(SysDefines::PackageRootUrl(), "https://res.example.test:9443/res/packages");
    EXPECT_EQ(SysDefines::AssetBundleRootUrl(), "https://res.example.test:9443/res/assetbundles/android");
    EXPECT_EQ(SysDefines::AppSettingsUrl(), "https://res.example.test:9443/res/appsettings/android.txt");
    // Refused in turn: plain http even for loopback, another scheme, a missing host, a query
    // string and a missing scheme. A refused value leaves the stored base as it was.
    for (const char* bad : {"http://127.0.0.1", "ftp://x", "https://", "https://h/?a=1", "127.0.0.1:8443"}) {
        EXPECT_THROW(SysDefines::SetResourceBaseUrl(bad), std::invalid_argument) << bad;
    }
    EXPECT_EQ(SysDefines::ResourceBaseUrl(), "https://res.example.test:9443");
    SysDefines::SetResourceBaseUrl(previous);
}

TEST(SysDefines, EnvironmentOrDefaultSuppliesTheSettings) {
    ::setenv(SysDefines::kResourceUrlEnvironment, "https://localhost:1234", 1);
    ::setenv(SysDefines::kCaFileEnvironment, "/tmp/ca.pem", 1);
    // The environment is read by this call, so it must follow the variable changes, and it is
    // repeated after they are unset.
    SysDefines::LoadResourceSettingsFromEnvironment();
    EXPECT_EQ(SysDefines::ResourceBaseUrl(), "https://localhost:1234");
    EXPECT_EQ(SysDefines::CaFile(), "/tmp/ca.pem");
    ::unsetenv(SysDefines::kResourceUrlEnvironment);
    ::unsetenv(SysDefines::kCaFileEnvironment);
    SysDefines::LoadResourceSettingsFromEnvironment();
    EXPECT_EQ(SysDefines::ResourceBaseUrl(), SysDefines::kDefaultResourceBaseUrl);
    EXPECT_EQ(SysDefines::CaFile(), "");
    EXPECT_EQ(ToString(SysDefines::Channel), "Android");
}

}  // namespace
}  // namespace tideshell
