/*
 * Takes the running game down in a fixed order, then reaches the start-up scene by way of an
 * intermediate one. Awake only hands over to the static Restart, which silences audio, drops
 * singletons and content, destroys scene objects and requests kEmptySceneName. RestartLauncher
 * takes over from there with its first Update.
 */
#include "shell/RestartGameComponent.h"

#include "assets/AssetBundleManager.h"
#include "audio/AudioManager.h"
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
#include "ui/UIManager.h"

namespace tideshell {

void RestartGameComponent::Awake() { Restart(); }

void RestartGameComponent::Restart() {
    engine::Log::Info("restart game");
    if (AudioManager::HasInstance()) {
        AudioManager::Instance()->StopAllEffectSound();
        AudioManager::Instance()->StopMusic();
    }
    UIManager::DestroyInstance();
    NetComponent::DestroyInstance();
    AppSettings::Unload();
    LuaScriptManager::Unload();
    PackagesManager::Unload();
    AssetBundleManifest::UnloadAll();
    AssetBundleManager::UnloadAll();
    // The root named DDOLGameObject is spared, and empty entries are skipped.
    for (const auto& root : engine::SceneManager::GetActiveScene().GetRootGameObjects()) {
        if (root && root->name() != "DDOLGameObject") engine::Destroy(root);
    }
    // Looked up by name as well, which also covers one that is not a root of the active scene; a
    // name that is not found is skipped.
    for (const char* name : {"Canvas", "LuaManager"}) {
        if (auto found = engine::SceneManager::FindByName(name)) engine::Destroy(found);
    }
    // Cleared so that code testing Instance, such as the view hooks of InstallShellHooks, sees no
    // controller until a new one is set.
    GameController::Instance = {};
    LuaManager::UnInit();
    engine::SceneManager::LoadScene(kEmptySceneName);
}

void RestartLauncher::DescribeType(engine::ComponentTypeBuilder<RestartLauncher>& type) {
    type.Field("startScene", &RestartLauncher::startScene);
}

void RestartLauncher::Update() {
    if (launched_) return;
    // Set before the load is requested, so an Update that still arrives while this component
    // exists does not request the scene again.
    launched_ = true;
    engine::SceneManager::LoadScene(startScene);
}

}  // namespace tideshell
