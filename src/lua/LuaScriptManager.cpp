#include "lua/LuaScriptManager.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <stdexcept>

#include "content/Common.h"
#include "content/FileBytes.h"
#include "content/ReadAhead.h"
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

std::string PackagePath(const std::string& moduleName) {
    return Common::persistentDataPath() + "/" + ToLower(moduleName) + "/scripts.bytes";
}

// One read of a package file: its digest and entries, and an identity that
// vouches for the read (content/FileBytes.h; nothing without a file).
struct PackageRead {
    std::optional<FileIdentity> identity;
    bool exists = false;
    std::string md5;
    PackageEntries files;
};

// Worker thread. One read serves the digest and the content. Throws the
// read failure.
PackageRead ReadPackage(const std::string& path) {
    PackageRead read;
    std::optional<Bytes> cipher;
    read.identity = IdentityAcross(path, [&] {
        std::error_code error;
        if (std::filesystem::exists(path, error)) cipher = ReadFileBytes(path);
    });
    read.exists = cipher.has_value();
    if (cipher) {
        read.md5 = Common::CalculateMd5(*cipher);
        read.files = PackageFileParser::Parse(ScriptCryptography::DecryptBytes(*cipher));
    }
    return read;
}

// A read started ahead of the module's load, of the package file at path.
// One still running when the load comes is passed over, never waited on.
struct PackageReadAhead {
    std::string path;
    std::shared_ptr<ReadAhead<PackageRead>> read;
};

// Main thread: the read ahead, until a load of its file takes it.
std::optional<PackageReadAhead>& ScriptsAhead() {
    static std::optional<PackageReadAhead> ahead;
    return ahead;
}

// The read ahead, when it finished and the file is still the one it read;
// the read is moved out.
std::optional<PackageRead> TakeCurrentRead(const std::shared_ptr<ReadAhead<PackageRead>>& ahead,
                                           const std::string& path) {
    PackageRead* read = ahead ? ahead->Finished() : nullptr;
    if (!read || !read->identity || read->identity != IdentityOf(path)) return std::nullopt;
    return std::move(*read);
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
    std::string path = PackagePath(moduleName);
    std::shared_ptr<ReadAhead<PackageRead>> ahead;
    if (ScriptsAhead() && ScriptsAhead()->path == path) ahead = std::exchange(ScriptsAhead(), std::nullopt)->read;
    return RunOnWorker([moduleName = std::move(moduleName), currentPackage = std::move(currentPackage),
                        path = std::move(path), ahead = std::move(ahead)]() -> std::optional<std::shared_ptr<const LuaPackage>> {
        std::optional<PackageRead> read = TakeCurrentRead(ahead, path);
        if (!read) read = ReadPackage(path);
        if (currentPackage && SameDigest(currentPackage->Md5, read->md5)) return std::nullopt;
        auto package = std::make_shared<LuaPackage>();
        package->ModuleName = moduleName;
        if (read->exists) {
            package->Files = std::move(read->files);
            package->Md5 = std::move(read->md5);
        }
        return std::shared_ptr<const LuaPackage>(std::move(package));
    });
}

void LuaScriptManager::ReadPackageAhead(const std::string& moduleName) {
    CheckModuleName(moduleName);
    std::string path = PackagePath(moduleName);
    auto read = ReadAhead<PackageRead>::Start([path] { return ReadPackage(path); });
    ScriptsAhead() = PackageReadAhead{std::move(path), std::move(read)};
}

std::optional<std::string> LuaScriptManager::GetScriptContent(const std::string& scriptRelativePath) {
    for (const auto& package : _luaPackages) {
        auto found = package->Files.find(scriptRelativePath);
        if (found != package->Files.end()) return found->second;
    }
    engine::Log::Error("[LuaScriptManager] 无法找到脚本: " + scriptRelativePath);
    return std::nullopt;
}

void LuaScriptManager::Unload() {
    _luaPackages.clear();
    ScriptsAhead().reset();
}

}  // namespace tideshell
