/*
 * Boots the application from its start scene, restarts it by adding a component, and checks both
 * halves of the restart. The teardown happens inside AddComponent: the controller, settings and
 * singletons are gone and the empty scene is active when the call returns. After one more engine
 * step the old objects are gone and a new controller stands with its own camera. The address and
 * the singletons are process-wide, so the test puts them back at the end.
 */
#include <gtest/gtest.h>

#include "content/AppSettings.h"
#include "core/BasicDefine.h"
#include "core/SysDefines.h"
#include "engine/EngineTestScope.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "lua/LuaManager.h"
#include "net/NetComponent.h"
#include "shell/GameController.h"
#include "shell/HotUpdateWnd.h"
#include "shell/RestartGameComponent.h"
#include "tasks/TimerCore.h"
#include "ui/UIManager.h"

namespace tideshell {
namespace {

TEST(RestartGameComponentTest, RestartTearsEverythingDownAndTheEmptySceneBootsAgain) {
    engine::EngineTestScope engine;
    TimerCore::Reset();
    // The boots started here find no server (a closed loopback port).
    const std::string previousUrl = SysDefines::ResourceBaseUrl();
    SysDefines::SetResourceBaseUrl("https://127.0.0.1:1");
    // The scenes name these types; referring to them keeps their registration linked.
    HotUpdateWnd::StaticType();
    RestartLauncher::StaticType();
    engine::SceneManager::LoadScene("Start");
    engine.Step();
    auto first = GameController::Instance;
    ASSERT_TRUE(first);
    // This handle is kept across the restart: a handle to a destroyed object tests false, which
    // later shows that the old camera is gone.
    auto firstCamera = first->MainCamera();
    ASSERT_TRUE(firstCamera);
    ASSERT_TRUE(first->UICamera());
    EXPECT_TRUE(first->UICameraAnim());
    engine::GameObject::Create("Leftover");
    auto ddol = engine::GameObject::Create("DDOLGameObject");
    engine::DontDestroyOnLoad(ddol);
    // The length 2 covers the two braces and leaves out the terminating zero; an empty object is
    // enough to make JsonObject set.
    AppSettings::AcceptDocument(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>("{}"), 2));
    ASSERT_TRUE(AppSettings::JsonObject);
    UIManager::Instance();

    first->gameObject()->AddComponent<RestartGameComponent>();
    EXPECT_FALSE(GameController::Instance);
    EXPECT_FALSE(AppSettings::JsonObject);
    EXPECT_FALSE(NetComponent::HasInstance());
    EXPECT_FALSE(UIManager::HasInstance());
    EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "Empty");
    EXPECT_FALSE(engine::SceneManager::FindByName("HotUpdateWnd"));

    // The empty scene starts the application again: a new controller and boot window.
    engine.Step();
    EXPECT_FALSE(engine::SceneManager::FindByName("Leftover"));
    EXPECT_FALSE(first);
    // Marked with DontDestroyOnLoad, this object outlives both scene changes, while Leftover goes
    // with its scene.
    EXPECT_TRUE(ddol);
    EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "Start");
    ASSERT_TRUE(GameController::Instance);
    EXPECT_NE(GameController::Instance.Get(), first.Get());
    EXPECT_TRUE(engine::SceneManager::FindByName("HotUpdateWnd"));
    // The new scene's cameras, not the destroyed ones.
    EXPECT_FALSE(firstCamera);
    EXPECT_TRUE(GameController::Instance->MainCamera());
    AppSettings::Unload();
    UIManager::DestroyInstance();
    NetComponent::DestroyInstance();
    BasicDefine::Reset();
    SysDefines::SetResourceBaseUrl(previousUrl);
}

}  // namespace
}  // namespace tideshell
