#include "content/ContentExports.h"

#include "content/AppSettings.h"
#include "content/PackagesManager.h"
#include "luabind/Luabind.h"

namespace tideshell {

void RegisterContentExports(luabind::State& state) {
    luabind::Class<AppSettings>(state, "AppSettings")
        .StaticProperty("RawStringContent", [] { return AppSettings::RawStringContent; })
        .StaticFunction("LoadAsync", &AppSettings::LoadAsync)
        .StaticFunction("ReloadAsync", &AppSettings::ReloadAsync)
        .StaticFunction("Unload", &AppSettings::Unload)
        .StaticFunction("QueryString", [](const std::string& key) { return AppSettings::QueryValue<std::string>(key); })
        .StaticFunction("QueryInt", [](const std::string& key) { return AppSettings::QueryValue<std::int32_t>(key); })
        .StaticFunction("QueryBool", [](const std::string& key) { return AppSettings::QueryValue<bool>(key); })
        .StaticFunction("AllowMinVersion", &AppSettings::AllowMinVersion)
        .StaticFunction("AppDownloadUrl", &AppSettings::AppDownloadUrl)
        .StaticFunction("MaxDownloadTask", &AppSettings::MaxDownloadTask)
        .StaticFunction("GetPackageMd5", [](const std::string& name) { return AppSettings::GetPackageMd5(name); })
        .StaticFunction("GetVersionMd5", [](const std::string& name) { return AppSettings::GetVersionMd5(name); })
        .StaticFunction("SetAppSettingValue", [](const std::string& key, const std::string& value) {
            AppSettings::SetAppSettingValue(key, value);
        });

    luabind::Class<PackagesManager>(state, "PackagesManager")
        .Constant("TABLES_PKG_FILENAME", std::string(PackagesManager::TABLES_PKG_FILENAME))
        .Constant("LANGUAGES_PKG_FILENAME", std::string(PackagesManager::LANGUAGES_PKG_FILENAME))
        .StaticFunction("LoadLanguagesAsync", &PackagesManager::LoadLanguagesAsync)
        .StaticFunction("ReloadLanguageAsync", &PackagesManager::ReloadLanguageAsync)
        .StaticFunction("LoadTablesAsync", &PackagesManager::LoadTablesAsync)
        .StaticFunction("RefreshTables", &PackagesManager::RefreshTables)
        .StaticFunction("GetTableContent", &PackagesManager::GetTableContent)
        .StaticFunction("GetTables", &PackagesManager::GetTables)
        .StaticFunction("Unload", &PackagesManager::Unload);
}

}  // namespace tideshell
