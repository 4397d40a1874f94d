#include "lua/LuaScriptManager.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <stdexcept>

#include "content/Common.h"
#include "content/FileBytes.h"
#include "content/ScriptCryptography.h"
#include "content/VersionManifest.h"
#include "engine/Log.h"
#include "tasks/WorkerAwait.h"

namespace tideshell {
namespace {

std::string ToLower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool SameDigest(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// The module name becomes a folder of the data directory: it must be one
// plain segment so the package path cannot leave the directory.
void CheckModuleName(const std::string& moduleName) {
    if (moduleName.find('/') != std::string::npos || !IsSafeRelativePath(moduleName)) {
        throw std::invalid_argument("[LuaScriptManager] invalid module name: \"" + moduleName + "\"");
    }
}

std::ptrdiff_t IndexOf(const std::vector<std::shared_ptr<const LuaPackage>>& packages, const std::string& name) {
    auto found = std::find_if(packages.begin(), packages.end(), [&](const auto& p) { return p->ModuleName == name; });
    return found == packages.end() ? -1 : found - packages.begin();
}

}  // namespace

GameAwaiter<> LuaScriptManager::LoadScriptPackage(std::string moduleName) {
    CheckModuleName(moduleName);
    std::ptrdiff_t index = IndexOf(_luaPackages, moduleName);
    std::shared_ptr<const LuaPackage> current = index >= 0 ? _luaPackages[index] : nullptr;
    auto loaded = co_await load_lua_package_async(moduleName, current);
    if (!loaded) co_return;
    // Found again after the wait: an Unload or another load may have changed
    // the registry meanwhile.
    index = IndexOf(_luaPackages, moduleName);
    if (index < 0) _luaPackages.push_back(*loaded);
    else _luaPackages[index] = *loaded;
    engine::Log::Info("[LuaScriptManager] " + ToLower(moduleName) + "/scripts.bytes加载完成，脚本数量: " +
                      std::to_string((*loaded)->Files.size()));
}

GameAwaiter<std::optional<std::shared_ptr<const LuaPackage>>> LuaScriptManager::load_lua_package_async(
    std::string moduleName, std::shared_ptr<const LuaPackage> currentPackage) {
    std::string path = Common::persistentDataPath() + "/" + ToLower(moduleName) + "/scripts.bytes";
    return RunOnWorker([moduleName = std::move(moduleName), currentPackage = std::move(currentPackage),
                        path = std::move(path)]() -> std::optional<std::shared_ptr<const LuaPackage>> {
        // One read serves the digest and the content.
        std::optional<Bytes> cipher;
        std::error_code error;
        if (std::filesystem::exists(path, error)) cipher = ReadFileBytes(path);
        std::string md5 = cipher ? Common::CalculateMd5(*cipher) : std::string();
        if (currentPackage && SameDigest(currentPackage->Md5, md5)) return std::nullopt;
        auto package = std::make_shared<LuaPackage>();
        package->ModuleName = moduleName;
        if (cipher) {
            package->Files = PackageFileParser::Parse(ScriptCryptography::DecryptBytes(*cipher));
            package->Md5 = std::move(md5);
        }
        return std::shared_ptr<const LuaPackage>(std::move(package));
    });
}

std::optional<std::string> LuaScriptManager::GetScriptContent(const std::string& scriptRelativePath) {
    for (const auto& package : _luaPackages) {
        auto found = package->Files.find(scriptRelativePath);
        if (found != package->Files.end()) return found->second;
    }
    engine::Log::Error("[LuaScriptManager] 无法找到脚本: " + scriptRelativePath);
    return std::nullopt;
}

void LuaScriptManager::Unload() { _luaPackages.clear(); }

}  // namespace tideshell
