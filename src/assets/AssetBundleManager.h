#pragma once
// AssetBundleManager: assets by their logical name. The manifest says which
// bundle holds an asset and which bundles that one needs; bundles are read
// from the persistent data directory, deciphered, made into engine bundles
// and kept until UnloadAll / UnloadByModuleName.
//
// Static, main thread only. The asynchronous path deciphers files on worker
// threads, loads at most MaxLoadingCount bundles of one request at a time
// and merges concurrent requests for one bundle into a single load. Its
// awaiters complete on the main thread (MainThreadQueue drains and timer
// runs). An unreadable bundle file completes every request waiting for it
// with no bundle (logged) instead of leaving them pending.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "content/AssetBundleManifest.h"
#include "content/Common.h"
#include "engine/bundle/AssetBundle.h"
#include "engine/bundle/AudioClipAsset.h"
#include "engine/bundle/ImageAssets.h"
#include "engine/bundle/Material.h"
#include "tasks/GameAwaiter.h"

namespace tideshell {

class AssetBundleManager {
public:
    using BundlePtr = std::shared_ptr<engine::AssetBundle>;
    static constexpr std::int32_t MaxLoadingCount = 20;

    // The asset of class T, or empty when no manifest lists it, its bundle
    // could not be made, or the bundle has no such asset of that class.
    // Raises a file error for an unreadable bundle file and an error for a
    // dependency no manifest lists.
    template <class T>
    static engine::Ref<T> LoadAsset(const std::string& assetName) {
        return _loadAsset_Internal<T>(assetName);
    }
    // The same, completed later; the failures above fail the awaiter, except
    // an unreadable file, which yields empty.
    template <class T>
    static GameAwaiter<engine::Ref<T>> LoadAssetAsync(std::string assetName) {
        return _loadAssetAsync_Internal<T>(std::move(assetName));
    }

    static engine::Ref<engine::SpriteAsset> LoadSprite(const std::string& asset);
    static engine::Ref<engine::PrefabAsset> LoadPrefab(const std::string& asset);
    // Nothing when the asset is missing.
    static std::optional<std::string> LoadText(const std::string& asset);
    // Throws std::runtime_error when the asset is missing.
    static std::string LoadJson(const std::string& asset);
    static engine::Ref<engine::AudioClipAsset> LoadAudio(const std::string& asset);
    static engine::Ref<engine::Font> LoadFont(const std::string& asset);
    // Throws std::runtime_error when the asset is missing.
    static Bytes LoadBinary(const std::string& asset);
    static engine::Ref<engine::SkeletonDataAsset> LoadSkeletonData(const std::string& asset);
    static engine::Ref<engine::Material> LoadMaterial(const std::string& asset);

    // Forgets every loaded bundle and unloads them with their assets. Loads
    // in flight complete afterwards and record their bundles.
    static void UnloadAll();
    // Unloads the loaded bundles whose names begin with moduleName, ignoring
    // case, with their assets.
    static void UnloadByModuleName(const std::string& moduleName);

    // "Assets/" + name for names beginning with "Lobby", else "Assets/Games/" + name.
    static std::string to_full_path_in_editor(const std::string& assetName);

    // Observes every bundle file read as it starts, with the bundle name
    // (main thread; empty: none). Diagnostics and tests.
    static void SetReadObserver(std::function<void(const std::string&)> observer);
    // Names of the loaded bundles and of those loading.
    static std::vector<std::string> LoadedNames();
    static std::vector<std::string> LoadingNames();

    // The queue of a group load for name, dependencies first (exposed for
    // diagnostics; throws for a dependency no manifest lists).
    static std::vector<std::string> GroupQueue(const std::string& name);

private:
    struct GroupState {
        std::set<std::string> cache;
        std::vector<std::string> tasks;  // consumed from the front
        std::size_t next = 0;
        std::int32_t loadingCount = 0;
        std::int32_t completeCount = 0;
        std::int32_t totalCount = 0;
        GameAwaiter<> taskAwaiter;
    };
    using Chain = std::vector<std::function<void(BundlePtr)>>;

    static Bytes _loadContent(const std::string& fullPath);
    static std::string BundleFilePath(const std::string& name);
    static std::vector<std::string> DependenciesOf(const std::string& name);
    static void Walk(const std::string& name, GroupState& group);

    static BundlePtr _loadAssetBundle_Internal(const std::string& assetBundleName);
    static BundlePtr _loadAssetBundleWithDependencies(const std::string& assetBundleName, std::set<std::string>& cache);
    static GameAwaiter<BundlePtr> _loadAssetBundleAsync_Internal(const std::string& assetBundleName);
    static GameAwaiter<BundlePtr> _loadAssetBundleWithDependenciesAsync(std::string assetBundleName);
    static GameAwaiter<> LoadInGroup(std::shared_ptr<GroupState> group, std::string name);
    static GameAwaiter<> LoadBundleFile(std::string name);
    static void FinishLoading(const std::string& name, BundlePtr bundle);

    template <class T>
    static engine::Ref<T> _loadAsset_Internal(const std::string& assetName) {
        const auto bundleName = AssetBundleManifest::GetAssetBundleName(assetName);
        if (!bundleName || bundleName->empty()) return {};
        std::set<std::string> cache;
        const BundlePtr bundle = _loadAssetBundleWithDependencies(*bundleName, cache);
        if (!bundle) return {};
        return bundle->LoadAsset<T>(to_full_path_in_editor(assetName));
    }

    template <class T>
    static GameAwaiter<engine::Ref<T>> _loadAssetAsync_Internal(std::string assetName) {
        const auto bundleName = AssetBundleManifest::GetAssetBundleName(assetName);
        if (!bundleName || bundleName->empty()) co_return engine::Ref<T>();
        const BundlePtr bundle = co_await _loadAssetBundleWithDependenciesAsync(*bundleName);
        if (!bundle) co_return engine::Ref<T>();
        const auto request = bundle->LoadAssetAsync<T>(to_full_path_in_editor(assetName));
        if (request->isDone()) co_return request->result().template As<T>();
        GameAwaiter<engine::Ref<T>> loaded;
        request->OnCompleted([loaded](const engine::Ref<engine::Asset>& asset) mutable {
            loaded.SetResult(asset.template As<T>());
        });
        co_return co_await loaded;
    }

    static inline std::map<std::string, BundlePtr> _loadedAssetBundles;
    static inline std::map<std::string, Chain> _loadingAssetBundles;
    static inline std::function<void(const std::string&)> readObserver_;
};

}  // namespace tideshell
