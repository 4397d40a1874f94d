/*
 * Keeps a table of loaded engine bundles by name and fills it on demand, dependencies before the
 * bundle that needs them, then takes typed assets out of it. The synchronous path recurses and
 * reads each file on the spot. The asynchronous one first flattens the dependency tree into a
 * queue, then starts the entries with a cap on how many run at once. A second table holds the
 * completions waiting for each bundle being read, so requests for the same name share one
 * asynchronous read. Both paths record into the same loaded table, which is therefore checked
 * again after waiting.
 */
#include "assets/AssetBundleManager.h"

#include <exception>
#include <locale>

#include "content/ABRCDECODER.h"
#include "engine/Log.h"
#include "tasks/TimerCore.h"
#include "tasks/WorkerAwait.h"

namespace tideshell {

namespace {

// Case-insensitive prefix test under the current culture.
bool StartsWithIgnoringCase(const std::string& text, const std::string& prefix) {
    // Also keeps text[i] in range below. An empty prefix passes and matches every name.
    if (prefix.size() > text.size()) return false;
    // A default-constructed std::locale is a copy of the global locale at this moment. Folding is
    // per char, so multi-byte letters must match exactly.
    const std::locale culture;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(text[i], culture) != std::tolower(prefix[i], culture)) return false;
    }
    return true;
}

}  // namespace

std::string AssetBundleManager::to_full_path_in_editor(const std::string& assetName) {
    // The test is case-sensitive: "Lobby/a.png" becomes "Assets/Lobby/a.png", but "lobby/a.png"
    // becomes "Assets/Games/lobby/a.png".
    if (assetName.starts_with("Lobby")) return "Assets/" + assetName;
    return "Assets/Games/" + assetName;
}

// Runs on the main thread for synchronous loads and on a worker for asynchronous ones, so it must
// not touch the static tables, which have no lock.
Bytes AssetBundleManager::_loadContent(const std::string& fullPath) { return ABRCDECODER::Decode(fullPath); }

std::string AssetBundleManager::BundleFilePath(const std::string& name) {
    return Common::persistentDataPath() + "/" + name;
}

std::vector<std::string> AssetBundleManager::DependenciesOf(const std::string& name) {
    auto dependencies = AssetBundleManifest::GetDependencies(name);
    // An empty list means the bundle needs nothing; no list at all means no manifest knows it, and
    // that ends the request.
    if (!dependencies) throw std::runtime_error("AssetBundleManager: the bundle " + name + " is not in any manifest");
    return std::move(*dependencies);
}

void AssetBundleManager::SetReadObserver(std::function<void(const std::string&)> observer) {
    readObserver_ = std::move(observer);
}

std::vector<std::string> AssetBundleManager::LoadedNames() {
    std::vector<std::string> names;
    for (const auto& [name, bundle] : _loadedAssetBundles) names.push_back(name);
    return names;
}

std::vector<std::string> AssetBundleManager::LoadingNames() {
    std::vector<std::string> names;
    for (const auto& [name, chain] : _loadingAssetBundles) names.push_back(name);
    return names;
}

// ---- synchronous path ----

AssetBundleManager::BundlePtr AssetBundleManager::_loadAssetBundleWithDependencies(const std::string& assetBundleName,
                                                                                 std::set<std::string>& cache) {
    // The synchronous path does not look at the loading table, so it may read a bundle that an
    // asynchronous load is already reading; LoadBundleFile then settles which copy stays.
    if (auto it = _loadedAssetBundles.find(assetBundleName); it != _loadedAssetBundles.end()) return it->second;
    // Marked before the recursion, so bundles that depend on each other end the walk instead of
    // recursing forever.
    cache.insert(assetBundleName);
    for (const auto& dependency : DependenciesOf(assetBundleName)) {
        // Tested when its turn comes: an earlier sibling's walk may have
        // loaded or visited it.
        if (!_loadedAssetBundles.contains(dependency) && !cache.contains(dependency)) {
            _loadAssetBundleWithDependencies(dependency, cache);
        }
    }
    return _loadAssetBundle_Internal(assetBundleName);
}

AssetBundleManager::BundlePtr AssetBundleManager::_loadAssetBundle_Internal(const std::string& assetBundleName) {
    if (auto it = _loadedAssetBundles.find(assetBundleName); it != _loadedAssetBundles.end()) return it->second;
    if (readObserver_) readObserver_(assetBundleName);
    // If reading throws, nothing is recorded for this name and a later request tries again;
    // dependencies loaded before it stay loaded.
    const Bytes content = _loadContent(BundleFilePath(assetBundleName));
    BundlePtr bundle = engine::AssetBundle::LoadFromMemory(content);
    _loadedAssetBundles[assetBundleName] = bundle;
    return bundle;
}

// ---- asynchronous path ----

void AssetBundleManager::Walk(const std::string& name, GroupState& group) {
    group.cache.insert(name);
    for (const auto& dependency : DependenciesOf(name)) {
        if (!_loadedAssetBundles.contains(dependency) && !group.cache.contains(dependency)) Walk(dependency, group);
    }
    // Added after its dependencies. If A needs B and C, and B needs C, the queue is C, B, A: C is
    // already in the cache when A's own list reaches it.
    group.tasks.push_back(name);
}

std::vector<std::string> AssetBundleManager::GroupQueue(const std::string& name) {
    GroupState group;
    Walk(name, group);
    return group.tasks;
}

GameAwaiter<AssetBundleManager::BundlePtr> AssetBundleManager::_loadAssetBundleWithDependenciesAsync(
    std::string assetBundleName) {
    if (auto it = _loadedAssetBundles.find(assetBundleName); it != _loadedAssetBundles.end()) co_return it->second;
    auto group = std::make_shared<GroupState>();
    Walk(assetBundleName, *group);
    // Set before any load starts, because a load that completes at once already compares against
    // it. The queue holds at least the requested bundle, so the count is never 0.
    group->totalCount = static_cast<std::int32_t>(group->tasks.size());
    while (group->next < group->tasks.size()) {
        if (group->loadingCount < MaxLoadingCount) {
            // Not awaited, so loads overlap and a bundle may finish before its dependencies; only
            // the whole group is waited for. The shared group state stays alive through each
            // running load.
            LoadInGroup(group, group->tasks[group->next++]);
        } else {
            // Gives control back so that completions can run and lower loadingCount. With 25
            // pending files, 20 start and the loop comes back here until a slot is free.
            co_await TimerCore::Delay(0);
        }
    }
    co_await group->taskAwaiter;
    // Looked up afresh, since the bundle may have failed to load or been unloaded during the wait;
    // the result is then empty.
    if (auto it = _loadedAssetBundles.find(assetBundleName); it != _loadedAssetBundles.end()) co_return it->second;
    co_return BundlePtr();
}

GameAwaiter<> AssetBundleManager::LoadInGroup(std::shared_ptr<GroupState> group, std::string name) {
    ++group->loadingCount;
    co_await _loadAssetBundleAsync_Internal(name);
    --group->loadingCount;
    // A bundle that could not be read counts as complete too, so one failed dependency does not
    // hold up the group.
    if (++group->completeCount == group->totalCount) group->taskAwaiter.SetResult();
}

GameAwaiter<AssetBundleManager::BundlePtr> AssetBundleManager::_loadAssetBundleAsync_Internal(
    const std::string& assetBundleName) {
    GameAwaiter<BundlePtr> awaiter;
    if (auto it = _loadedAssetBundles.find(assetBundleName); it != _loadedAssetBundles.end()) {
        awaiter.SetResult(it->second);
        return awaiter;
    }
    auto completion = [awaiter](BundlePtr bundle) mutable { awaiter.SetResult(std::move(bundle)); };
    if (auto it = _loadingAssetBundles.find(assetBundleName); it != _loadingAssetBundles.end()) {
        it->second.push_back(std::move(completion));
        return awaiter;
    }
    // The entry must exist before the read starts: FinishLoading finds the waiting completions
    // through it, and later requests join it instead of reading again.
    _loadingAssetBundles[assetBundleName].push_back(std::move(completion));
    LoadBundleFile(assetBundleName);
    return awaiter;
}

GameAwaiter<> AssetBundleManager::LoadBundleFile(std::string name) {
    if (readObserver_) readObserver_(name);
    Bytes content;
    bool readable = true;
    // A named awaiter: temporaries with captures inside a co_await
    // expression are destroyed twice by GCC 12.
    const std::string path = BundleFilePath(name);
    auto decoded = RunOnWorker([path] { return _loadContent(path); });
    try {
        content = co_await decoded;
    } catch (const std::exception& e) {
        // Without this the loading entry and everyone waiting on it would
        // stay pending for the rest of the run.
        engine::Log::Error("AssetBundleManager: cannot read the bundle " + name + ": " + e.what());
        readable = false;
    }
    // The failure is finished here, outside the handler, so the completions do not run while the
    // exception is being handled.
    if (!readable) {
        FinishLoading(name, nullptr);
        co_return;
    }
    // The callback keeps its own copy of name, because this coroutine ends right after registering
    // it. Callers wait on the completion chain, not on this coroutine's awaiter.
    engine::AssetBundle::LoadFromMemoryAsync(std::move(content))->OnCompleted([name](const BundlePtr& made) {
        BundlePtr result = made;
        if (auto it = _loadedAssetBundles.find(name); it != _loadedAssetBundles.end()) {
            // A synchronous load of the same bundle finished first: keep that one.
            if (made) made->Unload(true);
            result = it->second;
        } else {
            _loadedAssetBundles[name] = made;
        }
        FinishLoading(name, std::move(result));
    });
}

void AssetBundleManager::FinishLoading(const std::string& name, BundlePtr bundle) {
    auto it = _loadingAssetBundles.find(name);
    if (it == _loadingAssetBundles.end()) return;
    Chain chain = std::move(it->second);
    // Removed before the completions run: one that requests the same bundle again then starts a
    // new load or finds the loaded one, and does not change the list being walked.
    _loadingAssetBundles.erase(it);
    for (auto& completion : chain) completion(bundle);
}

// ---- unloading ----

void AssetBundleManager::UnloadAll() {
    _loadedAssetBundles.clear();
    engine::AssetBundle::UnloadAllAssetBundles(true);
}

void AssetBundleManager::UnloadByModuleName(const std::string& moduleName) {
    // Names are collected first because erasing from the map inside the loop would invalidate its
    // iterator.
    std::vector<std::string> names;
    for (const auto& [name, bundle] : _loadedAssetBundles) {
        if (StartsWithIgnoringCase(name, moduleName)) names.push_back(name);
    }
    for (const auto& name : names) {
        auto it = _loadedAssetBundles.find(name);
        BundlePtr bundle = std::move(it->second);
        // The entry goes before the unload, so a lookup cannot return a bundle whose assets are
        // being destroyed.
        _loadedAssetBundles.erase(it);
        if (bundle) bundle->Unload(true);
    }
}

// ---- typed loads ----

engine::Ref<engine::SpriteAsset> AssetBundleManager::LoadSprite(const std::string& asset) {
    return LoadAsset<engine::SpriteAsset>(asset);
}
engine::Ref<engine::PrefabAsset> AssetBundleManager::LoadPrefab(const std::string& asset) {
    return LoadAsset<engine::PrefabAsset>(asset);
}
std::optional<std::string> AssetBundleManager::LoadText(const std::string& asset) {
    const auto text = LoadAsset<engine::TextAsset>(asset);
    if (!text) return std::nullopt;
    return text->text();
}
std::string AssetBundleManager::LoadJson(const std::string& asset) {
    const auto text = LoadAsset<engine::TextAsset>(asset);
    if (!text) throw std::runtime_error("AssetBundleManager: no text asset " + asset);
    return text->text();
}
engine::Ref<engine::AudioClipAsset> AssetBundleManager::LoadAudio(const std::string& asset) {
    return LoadAsset<engine::AudioClipAsset>(asset);
}
engine::Ref<engine::Font> AssetBundleManager::LoadFont(const std::string& asset) {
    return LoadAsset<engine::Font>(asset);
}
Bytes AssetBundleManager::LoadBinary(const std::string& asset) {
    // Binary content is looked up as a TextAsset as well; bytes() is returned instead of text().
    const auto text = LoadAsset<engine::TextAsset>(asset);
    if (!text) throw std::runtime_error("AssetBundleManager: no binary asset " + asset);
    return text->bytes();
}
engine::Ref<engine::SkeletonDataAsset> AssetBundleManager::LoadSkeletonData(const std::string& asset) {
    return LoadAsset<engine::SkeletonDataAsset>(asset);
}
engine::Ref<engine::Material> AssetBundleManager::LoadMaterial(const std::string& asset) {
    return LoadAsset<engine::Material>(asset);
}

}  // namespace tideshell
