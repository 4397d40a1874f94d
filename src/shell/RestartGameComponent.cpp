#include "shell/RestartGameComponent.h"

#include <map>
#include <vector>

#include "content/AppSettings.h"
#include "content/AssetBundleManifest.h"
#include "content/PackagesManager.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "lua/LuaManager.h"
#include "lua/LuaScriptManager.h"
#include "net/NetComponent.h"
#include "shell/GameController.h"

namespace tideshell {
namespace {

std::multimap<RestartGameComponent::Stage, std::function<void()>>& Teardowns() {
    static std::multimap<RestartGameComponent::Stage, std::function<void()>> teardowns;
    return teardowns;
}

void RunStage(RestartGameComponent::Stage stage) {
    const auto [first, last] = Teardowns().equal_range(stage);
    for (auto it = first; it != last; ++it) it->second();
}

}  // namespace

void RestartGameComponent::AddTeardown(Stage stage, std::function<void()> fn) {
    Teardowns().emplace(stage, std::move(fn));
}

void RestartGameComponent::Awake() { Restart(); }

void RestartGameComponent::Restart() {
    engine::Log::Info("restart game");
    RunStage(Stage::StopSounds);
    RunStage(Stage::DestroyWindows);
    NetComponent::DestroyInstance();
    AppSettings::Unload();
    LuaScriptManager::Unload();
    PackagesManager::Unload();
    AssetBundleManifest::UnloadAll();
    RunStage(Stage::UnloadBundles);
    for (const auto& root : engine::SceneManager::GetActiveScene().GetRootGameObjects()) {
        if (root && root->name() != "DDOLGameObject") engine::Destroy(root);
    }
    for (const char* name : {"Canvas", "LuaManager"}) {
        if (auto found = engine::SceneManager::FindByName(name)) engine::Destroy(found);
    }
    GameController::Instance = {};
    LuaManager::UnInit();
    engine::SceneManager::LoadScene(kEmptySceneName);
}

void RestartLauncher::DescribeType(engine::ComponentTypeBuilder<RestartLauncher>& type) {
    type.Field("startScene", &RestartLauncher::startScene);
}

void RestartLauncher::Update() {
    if (launched_) return;
    launched_ = true;
    engine::SceneManager::LoadScene(startScene);
}

}  // namespace tideshell
