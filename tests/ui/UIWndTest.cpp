/*
 * Exercises the base window through a probe subclass that records its lifecycle hooks. A window
 * picks its sorting order in its first frame, so tests create it, step once and then look. Closing
 * is checked from several directions, by Close, by destruction and by a click, for what must
 * happen exactly once: the hooks, the sound, the removal from UIManager and the end of the
 * window's timers. The last test stands apart and loads the built-in sounds by name.
 */
#include "ui/UIWnd.h"

#include "engine/RectTransform.h"
#include "engine/audio/AudioClip.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "ui/UIDepth.h"
#include "UiTestFixture.h"

namespace tideshell {

// A window whose layer and sound can be set per instance. The journal belongs to the test and may
// stay null; when set, it records the order of the hooks, which counters alone couldn't show.
class ProbeWnd : public UIWnd {
    ENGINE_COMPONENT(ProbeWnd, UIWnd)
public:
    ProbeWnd() = default;
    int layer = 4;
    bool audio = true;
    int closes = 0, finalizes = 0, starts = 0;
    std::vector<std::string>* journal = nullptr;
    int OrderInLayer() const override { return layer; }
    bool IsAudio() const override { return audio; }
    void OnStart() override { ++starts; }
    void OnClose() override {
        ++closes;
        if (journal) journal->push_back("close");
    }
    void OnFinalize() override {
        ++finalizes;
        if (journal) journal->push_back("finalize");
    }
};

namespace {

using engine::GameObject;
using engine::Ref;

class UIWndTest : public testing_ui::UiTest {
protected:
    UIWndTest() { parent = GameObject::CreateUI("UIParent")->transform(); }

    Ref<ProbeWnd> Window(const std::string& name, int layer = 4) {
        auto go = GameObject::CreateUI(name, parent);
        auto wnd = go->AddComponent<ProbeWnd>();
        // Set after AddComponent but still in time, because the order is chosen only in the first
        // frame. A step before this line would place the window in the default layer.
        wnd->layer = layer;
        return wnd;
    }
    static int Order(const Ref<ProbeWnd>& wnd) { return wnd->GetComponent<engine::Canvas>()->sortingOrder(); }

    Ref<engine::Transform> parent;
};

TEST_F(UIWndTest, SiblingsOfOneLayerStackTwoApartAndOtherLayersStartAtTheirBase) {
    auto a = Window("a");
    scope.Step();
    auto b = Window("b");
    scope.Step();
    // This window and the box of layer 7 start in the same frame. The order starts at layer times
    // 100 and goes two above the highest sibling of that layer, so c gets 404 while the box begins
    // at 700.
    auto c = Window("c");
    auto box = Window("box", 7);
    scope.Step();
    EXPECT_EQ(Order(a), 400);
    EXPECT_EQ(Order(b), 402);
    EXPECT_EQ(Order(c), 404);
    EXPECT_EQ(Order(box), 700);
    EXPECT_TRUE(a->GetComponent<engine::Canvas>()->overrideSorting());
}

TEST_F(UIWndTest, AClosingSiblingIsIgnoredWhenPickingTheOrder) {
    auto a = Window("a");
    scope.Step();
    auto b = Window("b");
    scope.Step();
    ASSERT_EQ(Order(b), 402);
    // With b left out, the highest sibling is a at 400, so c gets 402; counting b would give 404.
    b->isClosing = true;  // an animated close in progress
    auto c = Window("c");
    scope.Step();
    EXPECT_EQ(Order(c), 402);
}

TEST_F(UIWndTest, CloseTwiceClosesOncePlaysOneSoundAndFinalizesAfterClose) {
    std::vector<std::string> journal;
    auto w = Window("w");
    w->journal = &journal;
    scope.Step();
    EXPECT_EQ(Played("Wnd_Open"), 1);
    // Three requests in a row, the last through the direct path, must still add up to one sound
    // and one pass through the hooks.
    w->Close();
    w->Close();
    w->CloseDirect();
    scope.Step();
    EXPECT_EQ(Played("Wnd_Close"), 1);
    EXPECT_EQ(journal, (std::vector<std::string>{"close", "finalize"}));
    EXPECT_TRUE(w.IsDestroyed());
}

TEST_F(UIWndTest, DestroyingTheObjectClosesWithoutTheSound) {
    std::vector<std::string> journal;
    auto w = Window("w");
    w->journal = &journal;
    scope.Step();
    // Destruction bypasses Close, so there is no sound, but both hooks must still run, and in the
    // same order.
    engine::Destroy(w->gameObject());
    scope.Step();
    EXPECT_EQ(Played("Wnd_Close"), 0);
    EXPECT_EQ(journal, (std::vector<std::string>{"close", "finalize"}));
}

TEST_F(UIWndTest, ClosingUnregistersFromTheManager) {
    auto w = Window("w");
    UIManager::Instance().Add("w", w);
    scope.Step();
    w->Close();
    // No frame is stepped in between: the name must be free as soon as Close returns, not only
    // after the teardown.
    EXPECT_FALSE(UIManager::Instance().FindWnd("w"));
}

TEST_F(UIWndTest, DelayCompletesOnTimeAndDiesWithItsWindow) {
    auto living = Window("living");
    auto closing = Window("closing");
    scope.Step();
    auto a = living->Delay(1.0f);
    auto b = closing->Delay(1.0f);
    scope.StepFrames(15);  // 0.5 s
    // The closing window's delay has half a second left here. Its timers go at once, so at 1.5 s
    // its awaitable is abandoned and not completed, while the other window's delay has finished
    // and left an empty timer set.
    closing->Close();
    EXPECT_FALSE(closing->_timers.has_value());
    scope.StepFrames(30);
    EXPECT_TRUE(a.IsCompleted());
    EXPECT_FALSE(b.IsCompleted());
    EXPECT_TRUE(b.IsAbandoned());  // a routine awaiting it is released
    EXPECT_TRUE(living->_timers.has_value() && living->_timers->empty());
}

TEST_F(UIWndTest, ScheduledTimersStopWhenUnscheduledOrClosed) {
    auto w = Window("w");
    scope.Step();
    int ticks = 0, once = 0;
    auto id = w->Schedule(0.1f, [&](float) { ++ticks; });
    w->ScheduleOnce(10.0f, [&] { ++once; });
    scope.StepFrames(10);
    int seen = ticks;
    // Ten frames are about 0.33 s, room for three ticks of 0.1 s; asking for two leaves slack for
    // how ticks fall on frames.
    EXPECT_GE(seen, 2);
    w->Unschedule(id);
    scope.StepFrames(10);
    EXPECT_EQ(ticks, seen);
    w->Close();
    // Steps past the 10 s of the one-shot timer, which would fire here if closing hadn't dropped
    // it.
    scope.Step(11.0);
    EXPECT_EQ(once, 0);
}

TEST_F(UIWndTest, ClickingBtnReleaseClosesWithTheClickSound) {
    auto w = Window("w");
    // The test attaches no click handler. The window itself must find the child by this name, even
    // below another node, and bind it. The image gives the tap something to hit.
    auto release = GameObject::CreateUI("btnRelease", GameObject::CreateUI("panel", w->transform())->transform());
    release->AddComponent<engine::Image>();
    scope.Step();
    Tap({0, 0});
    scope.Step();
    EXPECT_TRUE(w.IsDestroyed());
    EXPECT_EQ(Played("Btn_Click4"), 1);
}

TEST_F(UIWndTest, ChildLookupsAndGetOrAddControls) {
    auto w = Window("w");
    auto deep = GameObject::CreateUI("deep", GameObject::CreateUI("mid", w->transform())->transform());
    // GetTransform accepts a bare name at any depth or a path, whereas Find takes a path from the
    // window's own children and so misses "deep".
    EXPECT_EQ(w->GetTransform("deep"), deep->transform());
    EXPECT_EQ(w->GetTransform("mid/deep"), deep->transform());
    EXPECT_EQ(w->Find("mid/deep"), deep->transform());
    EXPECT_FALSE(w->Find("deep"));
    EXPECT_FALSE(deep->GetComponent<engine::Button>());
    // Adds the button that the object lacks; the second call must return that same one. A child
    // that doesn't exist gives an empty reference.
    auto button = w->GetButton("deep");
    ASSERT_TRUE(button);
    EXPECT_EQ(w->GetButton("deep"), button);
    EXPECT_FALSE(w->GetButton("missing"));
    EXPECT_EQ(w->GetComponent("engine::Button", "deep"), Ref<engine::Component>(button));
    EXPECT_FALSE(w->GetComponent("no::Such", "deep"));
}

TEST_F(UIWndTest, UIDepthKeepsItsAbsoluteOrderAboveLaterWindows) {
    auto a = Window("a");
    auto part = GameObject::CreateUI("part", a->transform());
    auto depth = part->AddComponent<UIDepth>();
    depth->order = 450;
    depth->isClick = true;
    scope.Step();
    auto b = Window("b");
    scope.Step();
    // Had the part's 450 counted as a window order, b would have opened above it. It stays out of
    // the stacking, so b gets 402 and the part is drawn and hit above the later window.
    EXPECT_EQ(Order(b), 402);
    EXPECT_EQ(part->GetComponent<engine::Canvas>()->renderOrder(), 450);
    part->AddComponent<engine::Image>();
    b->gameObject()->AddComponent<engine::Image>();
    auto hits = engine::EventSystem::RaycastAll({0, 0});
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.front().gameObject, part);
}


// Windows, message boxes and click bindings ask for these by name; the built-in
// resources must hold every one, or each open and click logs a missing resource.
TEST(BuiltInSounds, EveryWindowAndClickSoundIsThereWithALength) {
    for (const char* name : {"Wnd_Open", "Wnd_Close", "Wnd_Open2", "Btn_Click", "Btn_Click2", "Btn_Click3",
                             "Btn_Click4", "Btn_Click5"}) {
        const auto clip = engine::AudioClip::LoadResource(std::string("Audios/") + name);
        // Ends the loop at the first missing clip, since the lines below dereference it.
        ASSERT_TRUE(clip) << name;
        EXPECT_EQ(clip->name(), name);
        EXPECT_GT(clip->length(), 0.04f) << name;
    }
}

}  // namespace
}  // namespace tideshell
