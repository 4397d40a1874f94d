/*
 * Builds and serves two maps, from bundle name and from asset name, that share one immutable item
 * per bundle. LoadAsync reads and prepares separate tables on a worker, and Install then merges
 * them into the static maps, so the worker never touches those. Prepare, Append and Install can
 * also be called directly, which lets a manifest be read in pieces and joined before it is
 * installed.
 */
#include "content/AssetBundleManifest.h"

#include <algorithm>
#include <filesystem>

#include "content/Common.h"
#include "content/FileBytes.h"
#include "content/VersionManifest.h"
#include "tasks/WorkerAwait.h"

namespace tideshell {
namespace {

void AppendManifest(const std::filesystem::path& file, std::vector<VersionManifestItem>& items) {
    std::error_code missing;
    // An absent manifest adds nothing and is no error, whereas a failure to read or parse one
    // leaves as an exception.
    if (!std::filesystem::is_regular_file(file, missing)) return;
    const Bytes content = ReadFileBytes(file.string());
    auto parsed = ParseVersionManifest(std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
    if (items.empty()) {
        items = std::move(parsed);
    } else {
        items.insert(items.end(), std::make_move_iterator(parsed.begin()), std::make_move_iterator(parsed.end()));
    }
}

// Moves the entries of from into into; those of keys already there replace
// them. Nodes are moved, not copied, and keys that follow the last one (the
// usual case: manifests list their items sorted) go in at constant cost.
template <class Map>
void MergeInto(Map& into, Map& from) {
    // Swapping takes over the whole map without visiting its entries, so filling empty tables
    // costs the same for one item or thousands.
    if (into.empty()) {
        into.swap(from);
        return;
    }
    while (!from.empty()) {
        auto node = from.extract(from.begin());
        const auto placed = into.insert(into.end(), std::move(node));
        // The node is still filled only when its key was already present and the insert refused
        // it; its value then replaces the old one.
        if (node) placed->second = std::move(node.mapped());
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
    const std::filesystem::path dataPath = Common::persistentDataPath();
    auto collect = [dataPath, folder = Lower(moduleName)] {
        std::vector<VersionManifestItem> collected;
        if (folder.empty()) {
            std::error_code noFolder;
            // Directory order is unspecified, so when two folders list the same name, which entry
            // wins is not fixed. A data directory that cannot be opened gives an empty loop.
            for (const auto& entry : std::filesystem::directory_iterator(dataPath, noFolder)) {
                if (entry.is_directory()) AppendManifest(entry.path() / "version.json", collected);
            }
        } else {
            AppendManifest(dataPath / folder / "version.json", collected);
        }
        return Prepare(std::move(collected));
    };
    auto reading = RunOnWorker(std::move(collect));
    Tables tables = co_await reading;
    // Install checks the loaded modules again, because another load of this module may have
    // finished during the wait.
    co_return Install(moduleName, std::move(tables), forceLoadFromDisk);
}

AssetBundleManifest::Tables AssetBundleManifest::Prepare(std::vector<VersionManifestItem> items) {
    Tables tables;
    tables.empty = items.empty();
    for (auto& parsed : items) {
        auto item = std::make_shared<const manifest_item>(
            manifest_item{std::move(parsed.name), std::move(parsed.assets), std::move(parsed.dependencies)});
        // Manifests list their items sorted: the hint makes each insert constant time.
        for (const auto& asset : item->assets) tables.assets.insert_or_assign(tables.assets.end(), asset, item);
        // The assets loop has to come first, since this line gives item away.
        tables.bundles.insert_or_assign(tables.bundles.end(), item->name, std::move(item));
    }
    return tables;
}

void AssetBundleManifest::Append(Tables& tables, Tables later) {
    MergeInto(tables.bundles, later.bundles);
    MergeInto(tables.assets, later.assets);
    // The joined tables count as empty only if both parts held no item.
    tables.empty = tables.empty && later.empty;
}

bool AssetBundleManifest::Install(const std::string& moduleName, Tables tables, bool forceLoadFromDisk) {
    if (!forceLoadFromDisk && _loaded_modules.contains(moduleName)) return true;
    // Entries are merged over the existing ones; names that the new tables lack stay until
    // UnloadAll.
    MergeInto(_bundles, tables.bundles);
    MergeInto(_asset_to_bundle_map, tables.assets);
    // A module without items is not marked as loaded, so the next LoadAsync reads the disk again.
    if (tables.empty) return false;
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
    // The set must be emptied with the maps, otherwise LoadAsync would answer true for a module
    // whose entries are gone.
    _loaded_modules.clear();
}

}  // namespace tideshell
