/*
 * Answers questions about scenes by looking their handles up in the World, and replaces the loaded
 * scenes by a new one. A load first finds and checks its document; then LoadSceneNow runs at once,
 * or the document waits in the World until RunPendingSceneLoad takes it up. There is room for one
 * pending document, so a later request overwrites an earlier one, while the operations of
 * LoadSceneAsync pile up and complete together. LoadSceneNow tears the old objects down, builds
 * the new ones and then calls the listeners.
 */
#include "engine/Scene.h"

#include <stdexcept>

#include "engine/AsyncOperation.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/Template.h"
#include "engine/detail/World.h"

namespace engine {

using detail::World;

bool Scene::IsValid() const { return World::Get().scenes.count(handle_) > 0; }

const std::string& Scene::name() const {
    // Static because the function returns a reference, which must outlive the call even for an
    // unknown handle.
    static const std::string empty;
    auto& scenes = World::Get().scenes;
    auto it = scenes.find(handle_);
    return it == scenes.end() ? empty : it->second.name;
}

std::vector<Ref<GameObject>> Scene::GetRootGameObjects() const {
    std::vector<Ref<GameObject>> out;
    auto& scenes = World::Get().scenes;
    if (auto it = scenes.find(handle_); it != scenes.end())
        for (GameObject* o : it->second.roots)
            if (!HasHideFlag(o->hideFlags(), HideFlags::HideInHierarchy)) out.emplace_back(o);
    return out;
}

// Counts through the filtered list, so roots hidden from the hierarchy are left out here too.
int Scene::rootCount() const { return static_cast<int>(GetRootGameObjects().size()); }

Scene SceneManager::GetActiveScene() { return Scene(World::Get().activeScene); }

Scene SceneManager::GetDontDestroyOnLoadScene() { return Scene(World::Get().dontDestroyScene); }

std::vector<Scene> SceneManager::GetLoadedScenes() {
    World& w = World::Get();
    std::vector<Scene> out{Scene(w.activeScene)};
    for (auto& [handle, data] : w.scenes)
        if (handle != w.activeScene && handle != w.dontDestroyScene) out.emplace_back(handle);
    return out;
}

// A load that is already pending keeps its own pointer, so replacing the document here doesn't
// change it.
void SceneManager::RegisterScene(std::string name, std::shared_ptr<const Template> document) {
    World::Get().sceneDocuments[std::move(name)] = std::move(document);
}

namespace {
// Registered documents win; otherwise "Intro" is read from "Scenes/Intro.json" and parsed anew on
// each call.
std::shared_ptr<const Template> FindSceneDocument(std::string_view name) {
    World& w = World::Get();
    if (auto it = w.sceneDocuments.find(name); it != w.sceneDocuments.end()) return it->second;
    std::string path = "Scenes/" + std::string(name) + ".json";
    if (auto text = Resources::LoadText(path)) return Template::Parse(*text, Resources::FullPath(path).string());
    return nullptr;
}
}  // namespace

void SceneManager::LoadScene(std::string_view name) {
    auto document = FindSceneDocument(name);
    if (!document)
        throw std::invalid_argument("Scene '" + std::string(name) +
                                    "' couldn't be loaded because it is neither registered nor a built-in resource");
    if (!document->isScene())
        throw std::invalid_argument("Scene '" + std::string(name) + "': " + document->source() +
                                    " is a template, not a scene document");
    World& w = World::Get();
    // The document is found and checked before this point, so a failing call leaves an earlier
    // pending load alone.
    if (w.frameDepth > 0) {
        w.pendingSceneName = std::string(name);
        w.pendingScene = std::move(document);
        return;
    }
    detail::LoadSceneNow(std::string(name), document);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name) {
    auto document = FindSceneDocument(name);
    if (!document)
        throw std::invalid_argument("Scene '" + std::string(name) +
                                    "' couldn't be loaded because it is neither registered nor a built-in resource");
    if (!document->isScene())
        throw std::invalid_argument("Scene '" + std::string(name) + "': " + document->source() +
                                    " is a template, not a scene document");
    World& w = World::Get();
    w.pendingSceneName = std::string(name);
    w.pendingScene = std::move(document);
    auto operation = std::make_shared<AsyncOperation>();
    w.pendingSceneOperations.push_back(operation);
    return operation;
}

std::string SceneManager::PendingLoad() { return World::Get().pendingSceneName; }

SceneManager::Listener& SceneManager::Listener::operator=(Listener&& o) noexcept {
    if (this != &o) {
        // Gives up the subscription held so far; the exchange then leaves o with id 0, so its
        // destructor removes nothing.
        Reset();
        id_ = std::exchange(o.id_, 0);
    }
    return *this;
}

SceneManager::Listener::~Listener() { Reset(); }

void SceneManager::Listener::Reset() {
    if (id_) World::Get().sceneLoadedListeners.erase(id_);
    id_ = 0;
}

SceneManager::Listener SceneManager::AddSceneLoaded(std::function<void(Scene)> listener) {
    World& w = World::Get();
    int id = w.nextListenerId++;
    w.sceneLoadedListeners[id] = std::move(listener);
    return Listener(id);
}

namespace detail {

void LoadSceneNow(const std::string& name, const std::shared_ptr<const Template>& document) {
    World& w = World::Get();
    // Tear down every loaded scene's objects (the surviving scene stays).
    std::vector<int> old;
    for (auto& [handle, data] : w.scenes)
        if (handle != w.dontDestroyScene) old.push_back(handle);
    for (int handle : old) {
        // A copy, because TearDown changes the list while it is walked.
        auto roots = w.scenes[handle].roots;
        for (GameObject* root : roots) {
            // Tests empty when hooks of an earlier teardown have already destroyed this root.
            Ref<GameObject> r(root);
            if (r) w.TearDown(*root);
        }
    }
    w.FlushDestroys();
    // count is asked first because operator[] would create an entry for a scene that is gone.
    for (int handle : old) {
        // Roots that hooks created meanwhile go with their scene.
        while (w.scenes.count(handle) && !w.scenes[handle].roots.empty())
            w.TearDown(*w.scenes[handle].roots.front());
        w.scenes.erase(handle);
    }
    // Set before anything is built, so hooks of the new objects already see the new scene as
    // active.
    w.activeScene = w.NewScene(name);
    InstantiateScene(*document, w.activeScene);
    auto listeners = w.sceneLoadedListeners;  // a listener may unsubscribe
    for (auto& [id, listener] : listeners) {
        try {
            listener(Scene(w.activeScene));
        } catch (const std::exception& e) {
            Log::Exception(e, "scene loaded listener");
        }
    }
}

void RunPendingSceneLoad() {
    World& w = World::Get();
    if (!w.pendingScene) return;
    // The pending state is emptied before the load, so a LoadSceneAsync call made by a hook or
    // listener during it is kept for the next call of this function.
    auto document = std::move(w.pendingScene);
    auto name = std::move(w.pendingSceneName);
    w.pendingScene.reset();
    w.pendingSceneName.clear();
    auto operations = std::move(w.pendingSceneOperations);
    w.pendingSceneOperations.clear();
    LoadSceneNow(name, document);
    for (auto& operation : operations) operation->Complete();
}

}  // namespace detail

}  // namespace engine
