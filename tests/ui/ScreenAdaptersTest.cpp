/*
 * Checks how canvases, backgrounds and children that must cover their parent are scaled to the
 * space they are given. Each test fixes the screen or parent size first, adds the adapter and then
 * reads the scale back from the transform. The canvas and background adapters have done their work
 * when AddComponent returns, while AdapterNoBorderScale waits for a frame or a direct AdaptOnce
 * call.
 */
#include "ui/ScreenAdapters.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/Application.h"
#include "engine/EngineTestScope.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"

namespace tideshell {
namespace {

using engine::GameObject;

class ScreenAdaptersTest : public ::testing::Test {
protected:
    // The resolution is static state, so it is put back to keep one test's screen size from
    // reaching the next.
    ~ScreenAdaptersTest() override { engine::Screen::Reset(); }
    engine::EngineTestScope scope;
};

TEST_F(ScreenAdaptersTest, CanvasAndBackgroundFitTheScreen) {
    struct Case {
        int width, height;
        float canvasScale, canvasWidth, canvasHeight, backgroundScale;
    };
    // The numbers fit a 1920 x 1080 reference. For 1440 x 1080 the canvas takes the smaller ratio,
    // 1440 / 1920 = 0.75, and so measures 1440 / 0.75 = 1920 by 1080 / 0.75 = 1440. The background
    // takes the larger ratio of canvas to reference, 1440 / 1080 = 1.33333.
    const Case cases[] = {
        {2340, 1080, 1.0f, 2340, 1080, 1.21875f},
        {1440, 1080, 0.75f, 1920, 1440, 1.33333f},
        {1920, 1080, 1.0f, 1920, 1080, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        engine::Screen::SetResolution(c.width, c.height);
        auto canvas = GameObject::CreateUI("canvas");
        canvas->AddComponent<AdapterCanvasResolution>();
        EXPECT_NEAR(canvas->transform()->localScale().x, c.canvasScale, 1e-5);
        const auto size = canvas->transform().As<engine::RectTransform>()->rect().size();
        EXPECT_NEAR(size.x, c.canvasWidth, 1e-2);
        EXPECT_NEAR(size.y, c.canvasHeight, 1e-2);
        auto background = GameObject::CreateUI("background");
        background->AddComponent<BackgroundAutoAdapt>();
        EXPECT_NEAR(background->transform()->localScale().x, c.backgroundScale, 1e-4);
    }
}

TEST_F(ScreenAdaptersTest, ZeroSizesLeaveTheScaleAlone) {
    engine::Screen::SetResolution(0, 0);
    auto canvas = GameObject::CreateUI("canvas");
    canvas->AddComponent<AdapterCanvasResolution>();
    canvas->AddComponent<BackgroundAutoAdapt>();
    EXPECT_EQ(canvas->transform()->localScale(), (engine::Vector3{1, 1, 1}));

    auto parent = GameObject::CreateUI("parent");
    auto flat = GameObject::CreateUI("flat", parent->transform());
    // The width of 0 would be the divisor in parent width / child width, so the scale has to stay
    // at 1.
    flat->transform().As<engine::RectTransform>()->SetSizeDelta({0, 50});
    flat->AddComponent<AdapterNoBorderScale>();
    scope.Step();
    EXPECT_EQ(flat->transform()->localScale(), (engine::Vector3{1, 1, 1}));
}

TEST_F(ScreenAdaptersTest, NoBorderScaleCoversTheParent) {
    auto parent = GameObject::CreateUI("parent");
    parent->transform().As<engine::RectTransform>()->SetSizeDelta({400, 100});
    auto child = GameObject::CreateUI("child", parent->transform());
    child->transform().As<engine::RectTransform>()->SetSizeDelta({100, 100});
    auto adapter = child->AddComponent<AdapterNoBorderScale>();
    EXPECT_EQ(child->transform()->localScale(), (engine::Vector3{1, 1, 1}));  // before its first frame
    scope.Step();
    // The ratios are 400 / 100 = 4 across and 100 / 100 = 1 down. The larger one is applied to all
    // axes, so the child covers the parent and overhangs it in height.
    EXPECT_EQ(child->transform()->localScale(), (engine::Vector3{4, 4, 4}));
    // A pool re-runs it through the adapter interface.
    child->transform()->SetLocalScale({1, 1, 1});
    static_cast<IAdapter&>(*adapter).AdaptOnce();
    EXPECT_EQ(child->transform()->localScale(), (engine::Vector3{4, 4, 4}));
}

}  // namespace
}  // namespace tideshell
