#pragma once
// Asset bundles made from container bytes in memory (BundleContainer.h),
// and the assets loaded out of them by in-bundle path and asset class.
//
// Ownership: the engine keeps every loaded bundle in its list until Unload;
// callers hold shared_ptr. Assets are created on first load and owned by
// their bundle (the same object on every later load); Unload(true) tears
// them down so handed-out Refs test as destroyed.
// Threads: everything on the main thread; the asynchronous creation
// completes during a later MainThreadQueue::Drain.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/TypeName.h"
#include "engine/bundle/Asset.h"
#include "engine/bundle/BundleContainer.h"

namespace engine {

class AssetBundle;

// An engine asynchronous operation: done once, completion callbacks run on
// the main thread in registration order (at once when already done).
template <class Result>
class AsyncRequest {
public:
    bool isDone() const { return done_; }
    const Result& result() const { return result_; }
    void OnCompleted(std::function<void(const Result&)> callback) {
        if (done_) callback(result_);
        else callbacks_.push_back(std::move(callback));
    }
    // Engine side: completes the request once.
    void Complete(Result result) {
        if (done_) return;
        done_ = true;
        result_ = std::move(result);
        auto callbacks = std::move(callbacks_);
        for (auto& callback : callbacks) callback(result_);
    }

private:
    bool done_ = false;
    Result result_{};
    std::vector<std::function<void(const Result&)>> callbacks_;
};

using AssetBundleCreateRequest = AsyncRequest<std::shared_ptr<AssetBundle>>;
using AssetBundleRequest = AsyncRequest<Ref<Asset>>;

class AssetBundle : public std::enable_shared_from_this<AssetBundle> {
public:
    // A bundle from container bytes, or nullptr (logged as an error) when
    // they are no container.
    static std::shared_ptr<AssetBundle> LoadFromMemory(std::span<const std::uint8_t> bytes);
    // The same as a request completed in a later frame.
    static std::shared_ptr<AssetBundleCreateRequest> LoadFromMemoryAsync(std::vector<std::uint8_t> bytes);
    // Every bundle loaded and not unloaded, in loading order.
    static std::vector<std::shared_ptr<AssetBundle>> GetAllLoadedAssetBundles();
    // Unloads every loaded bundle.
    static void UnloadAllAssetBundles(bool unloadAllObjects);
    // Bundles made from bytes since the process started (both paths).
    static std::uint64_t CreatedCount();

    // The asset at the in-bundle path as a T, or empty when the bundle holds
    // none there, it is of another type, its bytes are not of T's kind
    // (logged as an error) or the bundle is unloaded.
    template <class T>
    Ref<T> LoadAsset(std::string_view path) {
        return LoadAssetOf(path, TypeName<T>(), &T::Accepts,
                           [](std::string name, std::span<const std::uint8_t> bytes) -> std::shared_ptr<Asset> {
                               return T::FromBytes(std::move(name), bytes);
                           })
            .template As<T>();
    }
    // The same as a request. The headless engine has nothing to stream, so
    // the request is done when returned.
    template <class T>
    std::shared_ptr<AssetBundleRequest> LoadAssetAsync(std::string_view path) {
        auto request = std::make_shared<AssetBundleRequest>();
        request->Complete(LoadAsset<T>(path));
        return request;
    }

    bool Contains(std::string_view path) const { return container_.Find(path) != nullptr; }
    std::vector<std::string> GetAllAssetNames() const;
    bool IsUnloaded() const { return unloaded_; }
    // Removes the bundle from the loaded list; with unloadAllObjects its
    // loaded assets are torn down. Later loads from it give nothing.
    void Unload(bool unloadAllObjects);

    explicit AssetBundle(BundleContainer container) : container_(std::move(container)) {}
    ~AssetBundle();

private:
    using Factory = std::function<std::shared_ptr<Asset>(std::string, std::span<const std::uint8_t>)>;
    Ref<Asset> LoadAssetOf(std::string_view path, const std::string& className, bool (*accepts)(std::string_view),
                           const Factory& make);
    static std::shared_ptr<AssetBundle> Register(BundleContainer container);

    BundleContainer container_;
    bool unloaded_ = false;
    // path + "|" + asset class name -> asset
    std::map<std::string, std::shared_ptr<Asset>, std::less<>> loaded_;
};

}  // namespace engine
