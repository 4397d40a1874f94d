#pragma once
// The engine's process-wide state (internal to src/engine): the objects it
// owns, the behaviour walk lists, deferred destroys, scenes and frame times.
// Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"

namespace engine {
class Template;
class AsyncOperation;
}

namespace engine::detail {

struct SceneData {
    std::string name;
    std::vector<GameObject*> roots;
};

struct TimeState {
    double startSeconds = 0;      // clock reading at start
    double lastRealtime = 0;      // realtimeSinceStartup of the previous frame
    double realtime = 0;
    double time = 0;
    double unscaledTime = 0;
    double fixedTime = 0;
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    float fixedDeltaTime = 0.02f;
    float maximumDeltaTime = 1.0f / 3.0f;
    float timeScale = 1.0f;
    long long frameCount = 0;
    bool inFixedStep = false;
};

// Lifecycle transitions, idempotent: each looks at the current state and
// does only what is due.
class Lifecycle {
public:
    // Awake (when due) and OnEnable/OnDisable to match the behaviour's state.
    static void Refresh(Behaviour& b);
    // Refresh of every behaviour of the subtree, parents first (a snapshot of
    // the subtree is taken first: hooks may change the hierarchy).
    static void RefreshTree(GameObject& root);
    static void RecomputeActive(GameObject& root);
    static void RunStarts();
    enum class Hook { Update, LateUpdate, FixedUpdate };
    static void Walk(Hook hook);
    static void ApplicationQuit();
};

struct World {
    static World& Get();

    // Ownership of every live object.
    std::unordered_map<const GameObject*, std::shared_ptr<GameObject>> objects;
    // Awake behaviours in order of Awake; removed entries are null until the
    // list is compacted at the end of the frame.
    std::vector<Behaviour*> behaviours;
    bool behavioursHaveHoles = false;
    std::vector<Ref<Behaviour>> pendingStart;
    std::vector<Ref<GameObject>> destroyObjects;
    std::vector<Ref<Component>> destroyComponents;

    std::map<int, SceneData> scenes;
    int activeScene = 0;
    int dontDestroyScene = 0;
    int nextSceneHandle = 1;
    std::map<std::string, std::shared_ptr<const Template>, std::less<>> sceneDocuments;
    std::string pendingSceneName;
    std::shared_ptr<const Template> pendingScene;
    std::vector<std::shared_ptr<AsyncOperation>> pendingSceneOperations;
    std::map<int, std::function<void(Scene)>> sceneLoadedListeners;
    int nextListenerId = 1;

    TimeState time;
    int frameDepth = 0;  // > 0 while RunFrame runs

    GameObject& NewObject(std::string name, bool rect);
    void AddRoot(GameObject& object, int sceneHandle, int index = -1);
    void RemoveRoot(GameObject& object);
    int NewScene(std::string name);

    void RegisterAwake(Behaviour& b);
    void UnregisterAwake(Behaviour& b);
    void QueueStart(Behaviour& b);

    void MarkDestroyPending(GameObject& root);
    void MarkDestroyPending(Component& component) { component.destroyPending_ = true; }
    // Runs the deferred destroys (and what their hooks destroy in turn).
    void FlushDestroys();
    void TearDown(GameObject& root);
    void TearDownComponent(Component& component);
    void CompactBehaviours();

    // Tears everything down without running hooks (test reset).
    void Reset();
};

// Calls a hook, logging what it throws.
void CallHook(Behaviour& b, void (Behaviour::*hook)(), const char* name);
// Runs the pending Start calls (the frame loop's start phase).
inline void RunStarts() { Lifecycle::RunStarts(); }
// Walks the awake behaviours calling the hook on those that are started,
// enabled, active and not marked for destruction.
inline void WalkBehaviours(Lifecycle::Hook hook) { Lifecycle::Walk(hook); }
inline void CallApplicationQuit() { Lifecycle::ApplicationQuit(); }
// Resumes every routine whose wait is over (the frame loop's routine phase).
void RunRoutines();
// Destroys the coroutine frames of a behaviour (at teardown).
void KillRoutines(Behaviour& b);
// Scene load at the end of the frame when one is pending.
void RunPendingSceneLoad();
void LoadSceneNow(const std::string& name, const std::shared_ptr<const Template>& document);

}  // namespace engine::detail
