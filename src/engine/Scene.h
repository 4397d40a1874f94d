#pragma once
// Scenes: the active scene's root objects, the scene that survives loads,
// and loading a scene by name.
//
// Scene is a small value handle; it stays valid until its scene is
// unloaded. Scene documents use the template format (Template.h) and are
// found by name: first among registered documents, then as
// "Scenes/<name>.json" among the built-in resources. Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Object.h"

namespace engine {

class GameObject;
class Template;
class AsyncOperation;

class Scene {
public:
    Scene() = default;
    explicit Scene(int handle) : handle_(handle) {}
    int handle() const { return handle_; }
    bool IsValid() const;
    const std::string& name() const;  // empty when invalid
    bool isLoaded() const { return IsValid(); }
    std::vector<Ref<GameObject>> GetRootGameObjects() const;
    int rootCount() const;
    bool operator==(const Scene&) const = default;

private:
    int handle_ = 0;
};

class SceneManager {
public:
    // The scene new root objects go to.
    static Scene GetActiveScene();
    // The scene of objects marked to survive scene loads ("DontDestroyOnLoad").
    static Scene GetDontDestroyOnLoadScene();
    // Loaded scenes, the active one first; the surviving scene is not listed.
    static std::vector<Scene> GetLoadedScenes();

    // Makes a scene document known under name (replacing an earlier one).
    static void RegisterScene(std::string name, std::shared_ptr<const Template> document);
    // Replaces every loaded scene by the named one: the objects of the loaded
    // scenes are torn down (OnDisable, OnDestroy), objects that survive loads
    // stay, the new scene's objects are instantiated and it becomes active.
    // Inside a frame the load happens at the end of that frame (after the
    // deferred destroys); outside a frame it happens at once. Throws
    // std::invalid_argument when no document has that name, and TemplateError
    // for a malformed one (nothing is changed then).
    static void LoadScene(std::string_view name);
    // The same load, always at the end of the next frame that runs (or of
    // the current one inside a frame); the operation completes right after
    // the new scene's objects exist. A later load replacing this pending
    // one completes it too. Throws as LoadScene for an unknown name.
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);
    // Name of the scene a pending load will bring, empty when none.
    static std::string PendingLoad();

    // Runs after each scene load with the new scene. Main thread.
    class Listener {
    public:
        Listener() = default;
        explicit Listener(int id) : id_(id) {}
        Listener(Listener&& o) noexcept : id_(std::exchange(o.id_, 0)) {}
        Listener& operator=(Listener&& o) noexcept;
        ~Listener();
        void Reset();

    private:
        int id_ = 0;
    };
    [[nodiscard]] static Listener AddSceneLoaded(std::function<void(Scene)> listener);

    // The first object with that name in the loaded scenes and the surviving
    // scene, depth first through each root in order; inactive ones included
    // unless activeOnly.
    static Ref<GameObject> FindByName(std::string_view name, bool activeOnly = false);
    static std::vector<Ref<GameObject>> FindAllWithTag(std::string_view tag, bool activeOnly = true);
};

}  // namespace engine
