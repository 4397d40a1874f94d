/*
 * Dirties persistent, timing, input and quit state in one EngineTestScope, lets that scope end,
 * then opens a second and checks that nothing carried over.
 */
#include <gtest/gtest.h>

#include "engine/Application.h"
#include "engine/EngineTestScope.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/MainThreadQueue.h"
#include "engine/PlayerPrefs.h"
#include "engine/Scene.h"
#include "engine/Time.h"

using namespace engine;

namespace {

TEST(EngineTestScopeTest, EachScopeStartsFromAnEmptyEngine) {
    Ref<GameObject> leftover;
    std::filesystem::path firstDir;
    bool staleJobRan = false;
    {
        EngineTestScope first;
        firstDir = first.dataDir();
        leftover = GameObject::Create("leftover");
        DontDestroyOnLoad(leftover);
        PlayerPrefs::SetInt("k", 1);
        Time::SetTimeScale(3);
        Application::Quit();
        Input::InjectKeyDown(KeyCode::Escape);
        first.StepFrames(2);
        // Posted after the last stepped frame, so no frame of this scope can run it; the flag
        // turns true only if ending the scope drains the queue.
        MainThreadQueue::Post([&] { staleJobRan = true; });
    }
    EXPECT_TRUE(leftover.IsDestroyed());
    EXPECT_FALSE(std::filesystem::exists(firstDir)) << "the data directory goes with its scope";
    EXPECT_TRUE(staleJobRan) << "jobs of one test are drained before the next";

    EngineTestScope second;
    EXPECT_NE(second.dataDir(), firstDir);
    EXPECT_EQ(Application::persistentDataPath(), second.dataDir());
    EXPECT_FALSE(PlayerPrefs::HasKey("k"));
    EXPECT_EQ(Time::frameCount(), 0);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(Application::quitRequested());
    EXPECT_EQ(SceneManager::GetDontDestroyOnLoadScene().rootCount(), 0);
    EXPECT_EQ(SceneManager::GetActiveScene().rootCount(), 0);
    // No key-up was injected in the first scope, so a leaked key state would still read as held
    // here. The step also moves the clock from zero by the default 1/30 s.
    second.Step();
    EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
    EXPECT_FLOAT_EQ(Time::realtimeSinceStartup(), static_cast<float>(1.0 / 30.0));
}

}  // namespace
