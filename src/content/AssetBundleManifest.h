#pragma once
// Lookup tables over the version manifests of the loaded content modules:
// which bundle holds an asset, and which bundles a bundle needs. Loading
// reads and parses on a worker thread; the tables are written and read on
// the main thread only.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "content/VersionManifest.h"
#include "tasks/GameAwaiter.h"

namespace tideshell {

class AssetBundleManifest {
public:
    struct manifest_item {
        std::string name;
        std::vector<std::string> assets;
        std::vector<std::string> dependencies;
    };

    // Loads <persistent>/<module in lower case>/version.json, or with an
    // empty module name the version.json of every folder of the data
    // directory, into the tables (later items replace earlier entries).
    // True when at least one item was loaded, or when the module was loaded
    // before and forceLoadFromDisk is false. A manifest that cannot be read
    // or parsed fails the awaiter with that error; the tables keep what they had.
    static GameAwaiter<bool> LoadAsync(std::string moduleName, bool forceLoadFromDisk);

    // LoadAsync in two halves, so that the reading can overlap other work
    // and the tables change only once that work allows it: Prepare builds a
    // manifest's entries on any thread; Install puts them into the tables
    // on the main thread (unless the module was loaded before and
    // forceLoadFromDisk is false) and answers as LoadAsync would. Into empty
    // tables that costs the main thread nothing per item.
    using Item = std::shared_ptr<const manifest_item>;
    struct Tables {
        std::map<std::string, Item> bundles;
        std::map<std::string, Item> assets;
        bool empty = true;  // no item at all
    };
    static Tables Prepare(std::vector<VersionManifestItem> items);
    // Adds the entries of the items that follow those of tables (any thread).
    static void Append(Tables& tables, Tables later);
    static bool Install(const std::string& moduleName, Tables tables, bool forceLoadFromDisk);
    // The bundle listing the asset, or nothing.
    static std::optional<std::string> GetAssetBundleName(const std::string& assetName);
    // The bundle's dependencies in manifest order (empty when it lists
    // none), or nothing for a bundle no loaded manifest lists.
    static std::optional<std::vector<std::string>> GetDependencies(const std::string& assetBundleName);
    // Empties the tables (game restart).
    static void UnloadAll();

private:
    static inline std::map<std::string, Item> _bundles;
    static inline std::map<std::string, Item> _asset_to_bundle_map;
    static inline std::set<std::string> _loaded_modules;
};

}  // namespace tideshell
