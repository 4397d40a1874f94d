/*
 * Keeps the process's list of open bundles and serves assets from them. Bytes are read into a
 * container, Register lists the new bundle, and LoadAssetOf builds an asset on first request and
 * caches it. Unload takes the bundle off the list and can tear its assets down. A container
 * refused with BundleFormatError, or an asset whose factory throws, ends in a log entry and an
 * empty result.
 */
#include "engine/bundle/AssetBundle.h"

#include <algorithm>
#include <atomic>

#include "engine/Log.h"
#include "engine/MainThreadQueue.h"
#include "engine/detail/ObjectAccess.h"

namespace engine {

namespace {

std::vector<std::shared_ptr<AssetBundle>>& LoadedBundles() {
    static std::vector<std::shared_ptr<AssetBundle>> bundles;
    return bundles;
}

std::atomic<std::uint64_t> createdCount{0};

// "Assets/UI/Icon.png" names its asset "Icon".
std::string AssetNameOf(std::string_view path) {
    // Without a slash the search gives npos, and npos + 1 wraps to 0, so the whole path is the
    // name.
    std::string_view name = path.substr(path.find_last_of('/') + 1);
    // The dot > 0 test keeps a name like ".config" whole instead of cutting it to nothing.
    if (const auto dot = name.find_last_of('.'); dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    return std::string(name);
}

void TearDown(Asset& asset) { ObjectAccess::MarkDestroyed(asset); }

}  // namespace

std::shared_ptr<AssetBundle> AssetBundle::Register(BundleContainer container) {
    auto bundle = std::make_shared<AssetBundle>(std::move(container));
    LoadedBundles().push_back(bundle);
    createdCount.fetch_add(1, std::memory_order_relaxed);
    return bundle;
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromMemory(std::span<const std::uint8_t> bytes) {
    try {
        return Register(BundleContainer::FromBytes(bytes));
    } catch (const BundleFormatError& e) {
        Log::Error(std::string("Failed to load the asset bundle from memory: ") + e.what());
        return nullptr;
    }
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromMemoryAsync(std::vector<std::uint8_t> bytes) {
    // The posted job and the caller share the request, so it completes even if the caller lets go
    // of it. A failed load completes it as well, with nullptr.
    auto request = std::make_shared<AssetBundleCreateRequest>();
    // Reading the container is one pass over bytes already in memory: a
    // worker round trip costs more than it saves.
    MainThreadQueue::Post([request, bytes = std::move(bytes)] { request->Complete(LoadFromMemory(bytes)); });
    return request;
}

std::vector<std::shared_ptr<AssetBundle>> AssetBundle::GetAllLoadedAssetBundles() { return LoadedBundles(); }

void AssetBundle::UnloadAllAssetBundles(bool unloadAllObjects) {
    // Unload erases from the list of loaded bundles, so this loop walks the returned copy; walking
    // the list itself would leave it with invalid iterators.
    for (const auto& bundle : GetAllLoadedAssetBundles()) bundle->Unload(unloadAllObjects);
}

std::uint64_t AssetBundle::CreatedCount() { return createdCount.load(std::memory_order_relaxed); }

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    std::vector<std::string> names;
    for (const auto& [path, asset] : container_.Assets()) names.push_back(path);
    return names;
}

Ref<Asset> AssetBundle::LoadAssetOf(std::string_view path, const std::string& className,
                                    bool (*accepts)(std::string_view), const Factory& make) {
    if (unloaded_) return {};
    const BundleAsset* stored = container_.Find(path);
    if (!stored || !accepts(stored->type)) return {};
    // The class is part of the key, so an object built as one class is never found by a load that
    // asks for another.
    std::string key = std::string(path) + "|" + className;
    if (auto it = loaded_.find(key); it != loaded_.end()) return Ref<Asset>(it->second.get());
    try {
        auto asset = make(AssetNameOf(path), stored->bytes);
        // The handle is taken before the pointer moves into the map. The entry is added only after
        // the factory succeeds, so a failed load leaves nothing behind and the next call tries
        // again.
        Ref<Asset> handle(asset.get());
        loaded_.emplace(std::move(key), std::move(asset));
        return handle;
    } catch (const std::exception& e) {
        Log::Error("Failed to load the asset " + std::string(path) + ": " + e.what());
        return {};
    }
}

void AssetBundle::Unload(bool unloadAllObjects) {
    if (unloaded_) return;
    // Set before the rest, so a repeated call returns at once and loads give nothing from here on.
    unloaded_ = true;
    const auto self = shared_from_this();  // the list may hold the last owner
    auto& bundles = LoadedBundles();
    bundles.erase(std::remove(bundles.begin(), bundles.end(), self), bundles.end());
    // Without unloadAllObjects the assets stay in loaded_, which keeps its hold on them only as
    // long as the bundle object itself exists.
    if (unloadAllObjects) {
        // Each asset is marked while it still exists; clearing the map afterwards gives up the
        // bundle's ownership.
        for (auto& [key, asset] : loaded_) TearDown(*asset);
        loaded_.clear();
    }
}

AssetBundle::~AssetBundle() = default;

}  // namespace engine
