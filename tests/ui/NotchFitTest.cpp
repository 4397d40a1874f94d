/*
 * Checks how a bar's edge elements shift to clear a screen notch. The notch height comes from a
 * scripted device answer, is published as a static offset shared by the components, and is turned
 * into canvas units before it moves the left or right elements. Device answers, screen settings
 * and the offset are all global, so the fixture resets them around each test.
 */
#include "ui/NotchFit.h"

#include <gtest/gtest.h>

#include "engine/Application.h"
#include "engine/Device.h"
#include "engine/EngineTestScope.h"
#include "engine/GameObject.h"
#include "luabind/Luabind.h"
#include "shell/ShellExports.h"

namespace tideshell {
namespace {

using engine::GameObject;
using engine::ScreenOrientation;

class NotchFitTest : public ::testing::Test {
protected:
    // Clears what an earlier test may have left before the first component asks the device.
    NotchFitTest() {
        engine::DevicePlatform::Reset();
        NotchFit::notchFitOffsetX = NotchFit::notchFitOffsetY = {};
    }
    ~NotchFitTest() override {
        engine::DevicePlatform::Reset();
        engine::Screen::Reset();
        NotchFit::notchFitOffsetX = NotchFit::notchFitOffsetY = {};
    }
    struct Edges {
        engine::Ref<NotchFit> fit;
        engine::Ref<engine::RectTransform> left, right;
    };
    // Builds a bar with one element per side, both starting at x = 0, so a later position equals
    // the applied shift. The lists are filled after AddComponent, so the component has to read
    // them later than its Awake.
    Edges Make() {
        auto root = GameObject::CreateUI("top bar");
        auto left = GameObject::CreateUI("back", root->transform())->transform().As<engine::RectTransform>();
        auto right = GameObject::CreateUI("shop", root->transform())->transform().As<engine::RectTransform>();
        auto fit = root->AddComponent<NotchFit>();
        fit->leftElements = {left};
        fit->rightElements = {right};
        return {fit, left, right};
    }
    engine::EngineTestScope scope;
};

TEST_F(NotchFitTest, TheNotchSideMovesOnceInCanvasUnits) {
    struct Case {
        const char* what;
        int width, height;
        ScreenOrientation orientation;
        bool emulator;
        float left, right;
    };
    // The landscape side picks which list moves, and the right one moves by a negative amount. At
    // half size a canvas unit covers half as many pixels, so 80 pixels become 80 * 2 = 160 units.
    const Case cases[] = {
        {"landscape left", 2340, 1080, ScreenOrientation::LandscapeLeft, false, 80, 0},
        {"landscape right", 2340, 1080, ScreenOrientation::LandscapeRight, false, 0, -80},
        {"half-size screen", 1170, 540, ScreenOrientation::LandscapeLeft, false, 160, 0},
        {"emulator", 2340, 1080, ScreenOrientation::LandscapeLeft, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Screen::SetResolution(c.width, c.height);
        engine::Screen::SetOrientation(c.orientation);
        engine::DevicePlatform::SetAnswer("GetTopStatusBarHeight", std::int32_t{80});
        engine::DevicePlatform::SetAnswer("IsEmulator", c.emulator);
        auto edges = Make();
        scope.StepFrames(3);
        // The frames have already applied the shift; calling again must not add to it, or 80 would
        // become 160.
        edges.fit->SetNotchFit();
        EXPECT_FLOAT_EQ(edges.left->anchoredPosition().x, c.left);
        EXPECT_FLOAT_EQ(edges.right->anchoredPosition().x, c.right);
        // The shared offset stays in device pixels: it is 80 for the half-size screen too, though
        // the element moves 160. On an emulator it is zero.
        EXPECT_EQ(NotchFit::NotchFitOffset().x, c.emulator ? 0.0f : 80.0f);
        // The bar is removed before the next case so that a single component is alive while the
        // settings change.
        engine::Destroy(edges.fit->gameObject());
        scope.Step();
    }
}

TEST_F(NotchFitTest, AFailingDeviceSideGivesNoOffsetAndScriptsReadTheShare) {
    // The failing call has to be absorbed and treated as no notch, leaving the element in place.
    engine::DevicePlatform::SetFailure("GetTopStatusBarHeight", "no activity");
    auto edges = Make();
    scope.Step();
    EXPECT_EQ(edges.left->anchoredPosition(), (engine::Vector2{}));
    engine::DevicePlatform::Reset();
    engine::DevicePlatform::SetAnswer("GetTopStatusBarHeight", std::int32_t{44});
    auto second = Make();  // a second component asks again and rewrites the share
    luabind::State lua;
    RegisterAllExports(lua);
    lua.Globals().RawSet("fit", second.fit);
    // The script reads the offset as a static of the exported class and sets a field on the
    // instance.
    lua.DoString("fit:SetNotchFit(); offset = Host.NotchFit.NotchFitOffset; fit.offectY = 12");
    // Points at the vector held by Lua, so it is usable while this state is alive.
    const auto* offset = lua.Globals().RawGet<engine::Vector2*>("offset");
    ASSERT_TRUE(offset);
    EXPECT_EQ(*offset, (engine::Vector2{44, 0}));
    EXPECT_EQ(second.fit->offectY, 12);
}

}  // namespace
}  // namespace tideshell
