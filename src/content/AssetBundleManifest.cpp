#include "content/AssetBundleManifest.h"

#include <algorithm>
#include <filesystem>

#include "content/Common.h"
#include "content/FileBytes.h"
#include "content/VersionManifest.h"
#include "tasks/WorkerAwait.h"

namespace tideshell {
namespace {

using Items = AssetBundleManifest::Items;

void AppendManifest(const std::filesystem::path& file, Items& items) {
    std::error_code missing;
    if (!std::filesystem::is_regular_file(file, missing)) return;
    const Bytes content = ReadFileBytes(file.string());
    for (auto& parsed : ParseVersionManifest(std::string_view(reinterpret_cast<const char*>(content.data()), content.size()))) {
        items.push_back(std::make_shared<const AssetBundleManifest::manifest_item>(AssetBundleManifest::manifest_item{
            std::move(parsed.name), std::move(parsed.assets), std::move(parsed.dependencies)}));
    }
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

GameAwaiter<bool> AssetBundleManifest::LoadAsync(std::string moduleName, bool forceLoadFromDisk) {
    if (!forceLoadFromDisk && _loaded_modules.contains(moduleName)) co_return true;
    auto reading = ReadAsync(moduleName);
    const Items items = co_await reading;
    co_return Install(moduleName, items, forceLoadFromDisk);
}

GameAwaiter<AssetBundleManifest::Items> AssetBundleManifest::ReadAsync(std::string moduleName) {
    const std::filesystem::path dataPath = Common::persistentDataPath();
    auto collect = [dataPath, folder = Lower(std::move(moduleName))] {
        Items collected;
        if (folder.empty()) {
            std::error_code noFolder;
            for (const auto& entry : std::filesystem::directory_iterator(dataPath, noFolder)) {
                if (entry.is_directory()) AppendManifest(entry.path() / "version.json", collected);
            }
        } else {
            AppendManifest(dataPath / folder / "version.json", collected);
        }
        return collected;
    };
    return RunOnWorker(std::move(collect));
}

bool AssetBundleManifest::Install(const std::string& moduleName, const Items& items, bool forceLoadFromDisk) {
    if (!forceLoadFromDisk && _loaded_modules.contains(moduleName)) return true;
    for (const auto& item : items) {
        _bundles[item->name] = item;
        for (const auto& asset : item->assets) _asset_to_bundle_map[asset] = item;
    }
    if (items.empty()) return false;
    _loaded_modules.insert(moduleName);
    return true;
}

std::optional<std::string> AssetBundleManifest::GetAssetBundleName(const std::string& assetName) {
    const auto found = _asset_to_bundle_map.find(assetName);
    if (found == _asset_to_bundle_map.end()) return std::nullopt;
    return found->second->name;
}

std::optional<std::vector<std::string>> AssetBundleManifest::GetDependencies(const std::string& assetBundleName) {
    const auto found = _bundles.find(assetBundleName);
    if (found == _bundles.end()) return std::nullopt;
    return found->second->dependencies;
}

void AssetBundleManifest::UnloadAll() {
    _bundles.clear();
    _asset_to_bundle_map.clear();
    _loaded_modules.clear();
}

}  // namespace tideshell
