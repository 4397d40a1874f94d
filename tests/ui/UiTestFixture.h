#pragma once
// A clean engine with the timer wheel on the manual clock, clips made by
// name (1 s long), an event system and a fresh window registry.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "audio/AudioManager.h"
#include "engine/EngineTestScope.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/audio/AudioSource.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/EventSystem.h"
#include "tasks/TimerCore.h"
#include "ui/EventTriggerListener.h"
#include "ui/UIManager.h"
#include "ui/UIWnd.h"

namespace tideshell {

// A window that reports a Lua instance, as Lua-bound windows do.
class ProbeLuaWnd : public UIWnd {
    ENGINE_COMPONENT(ProbeLuaWnd, UIWnd)
public:
    ProbeLuaWnd() = default;
    luabind::Table instance;
    luabind::Table LuaObject() const override { return instance; }
};

}  // namespace tideshell

namespace tideshell::testing_ui {

inline engine::AudioClipPtr ClipNamed(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos) name.resize(dot);
    return std::make_shared<engine::AudioClip>(name, 1.0f);
}

class UiTest : public ::testing::Test {
protected:
    UiTest() {
        TimerCore::Reset();
        TimerCore::AttachToFrameLoop();
        AudioManager::SetClipLoaders(ClipNamed, ClipNamed);
        engine::AudioSource::ClearPlayLog();
        EventTriggerListener::isLockAllClick = false;
        EventTriggerListener::isLoading = false;
        engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    }
    ~UiTest() override {
        engine::Tweens::KillAll();
        UIManager::DestroyInstance();
        AudioManager::SetClipLoaders(nullptr, nullptr);
    }

    // Names of the clips played since the fixture started.
    static int Played(const std::string& clip) {
        const auto& log = engine::AudioSource::PlayLog();
        return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const auto& r) { return r.clip == clip; }));
    }

    void Tap(engine::Vector2 point) {
        engine::EventSystem::InjectTap(point);
        scope.Step();
    }

    engine::EngineTestScope scope;
};

// The built-in window templates (the checkout's resources) opened under a
// full-screen "UIParent".
class DialogTest : public UiTest {
protected:
    DialogTest() {
        uiParent = engine::GameObject::CreateUI("UIParent");
        uiParent->GetComponent<engine::RectTransform>()->SetSizeDelta({1920, 1080});
    }

    engine::Ref<engine::GameObject> uiParent;
};

}  // namespace tideshell::testing_ui
