/*
 * Runs Lua scripts against the exported UI API and checks the effect on the C++ side, or the
 * globals the scripts leave behind. A script that awaits does so inside a coroutine, so DoString
 * returns while it is still suspended; the test then steps frames and taps, and the coroutine
 * resumes when the box answers. Objects travel both ways, as references placed in the globals and
 * as tables handed back to a script.
 */
#include "ui/UiExports.h"

#include "UiTestFixture.h"
#include "locale/TextI18n.h"
#include "luabind/Luabind.h"
#include "shell/ShellExports.h"
#include "ui/UIMessageBox.h"
#include "ui/UIHintMessage.h"
#include "ui/UIWaiting.h"

namespace tideshell {
namespace {

using engine::Ref;

// The Lua state is a member of the derived fixture, so it is destroyed before the base part of the
// fixture.
class UiExportsTest : public testing_ui::DialogTest {
protected:
    UiExportsTest() {
        RegisterAllExports(lua);
    }
    template <class T>
    T Global(const char* name) {
        return lua.Globals().RawGet<T>(name);
    }
    Ref<UIMessageBox> TopBox() { return UIManager::Instance().FindWnd("UIMessageBox").As<UIMessageBox>(); }
    void TapOn(const Ref<engine::GameObject>& target) {
        engine::Vector3 corners[4];
        target->GetComponent<engine::RectTransform>()->GetWorldCorners(corners);
        Tap({(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2});
    }

    luabind::State lua;
};

TEST_F(UiExportsTest, AScriptAwaitsTheAnswerOfABoxBesideTheBoxsOwnCallback) {
    // The second await starts only once the first has resumed, when the box has already been
    // answered. It must return at once, or the coroutine would never set "late".
    lua.DoString(R"(
        calls = {}
        local box = Host.UIMessageBox.Show('["Buy {0} for {1}?", "sword", 30]', Host.MessageBoxType.YesNo,
            function() calls[#calls + 1] = 'yes' end, function() calls[#calls + 1] = 'no' end)
        coroutine.wrap(function()
            answer = Host.Await(box:WaitAsync())
            late = Host.Await(box:WaitAsync())
        end)()
    )");
    auto box = TopBox();
    ASSERT_TRUE(box);
    auto content = box->Find("panel/back/content")->gameObject()->GetComponent<TextI18n>();
    EXPECT_EQ(content->lanKey(), "Buy {0} for {1}?");
    // Parameters from the array form are text, so the script's 30 arrives as "30".
    EXPECT_EQ(content->lanParams(), (FormatArgs{"sword", "30"}));
    scope.StepFrames(10);
    TapOn(box->_btnOk);
    scope.StepFrames(10);
    EXPECT_TRUE(Global<bool>("answer"));
    EXPECT_TRUE(Global<bool>("late")) << "an await after the close must not hang";
    EXPECT_EQ(lua.Globals().Get<luabind::Table>("calls").RawGet<std::string>(1), "yes");
}

TEST_F(UiExportsTest, AScriptCountsDownAndAwaitsTheShortForms) {
    // The timed box opens first and the short form on top of it, so the lookup by name finds the
    // latter. Its parameter comes from a Lua table and stays an integer, unlike the text values of
    // the array form.
    lua.DoString(R"(
        calls = {}
        Host.UIMessageBox.ShowByTime('Reconnecting', Host.MessageBoxType.OkCancel, 2,
            function() calls[#calls + 1] = 'ok' end, function() calls[#calls + 1] = 'cancel' end)
        coroutine.wrap(function()
            Host.Await(Host.UIMessageBox.ShowGotIt('Saved {0} items', {3}))
            gotIt = true
        end)()
    )");
    auto gotIt = TopBox();
    ASSERT_TRUE(gotIt);
    EXPECT_EQ(gotIt->Find("panel/back/content")->gameObject()->GetComponent<TextI18n>()->lanParams(),
              (FormatArgs{std::int64_t{3}}));
    scope.StepFrames(10);
    TapOn(gotIt->_btnClose);
    // Together with the ten frames before it this makes 80 frames, about 2.67 s: enough for the 2
    // s countdown of the covered box and its close animation.
    scope.StepFrames(70);
    EXPECT_TRUE(Global<bool>("gotIt"));
    EXPECT_EQ(lua.Globals().Get<luabind::Table>("calls").RawGet<std::string>(1), "cancel");
}

TEST_F(UiExportsTest, AScriptDrivesTheHintAndTheWaitingWindows) {
    lua.DoString(R"(
        local ui = Host.UIManager.Instance
        ui:ShowHintMessage('Welcome')
        ui:ShowHintMessage('Lv.{0}', {7})
        ui:PushWaiting()
        ui:PushWaiting()
        ui:PopWaiting()
    )");
    auto hints = uiParent->GetComponentsInChildren<UIHintMessage>();
    ASSERT_EQ(hints.size(), 2u);
    // Showing the second hint raised the first by 70. Below, the second is raised once with its
    // spacing set to 20 and reaches 80, so the property written by the script takes effect on the
    // next raise.
    EXPECT_EQ(hints[0]->offsetY(), 70);
    EXPECT_EQ(hints[1]->_label->GetComponent<TextI18n>()->lanParams(), (FormatArgs{std::int64_t{7}}));
    auto waiting = UIManager::Instance().FindWnd("UIWaiting").As<UIWaiting>();
    ASSERT_TRUE(waiting);
    EXPECT_EQ(waiting->referenceCount(), 1);

    lua.Globals().RawSet("hint", hints[1]);
    lua.Globals().RawSet("waiting", waiting);
    // Release on the window lowers the same count as a pop through the manager, from 1 to 0, and
    // the next check then closes it.
    lua.DoString(R"(
        hint.OffsetSpacingY = 20
        hint:RaiseUp()
        waiting:Release()
        Host.UIManager.Instance:CloseAllHintMessage()
    )");
    EXPECT_EQ(hints[1]->offsetY(), 80);
    EXPECT_EQ(waiting->referenceCount(), 0);
    scope.StepFrames(2);  // its first frame, then its first check
    EXPECT_TRUE(hints[0].IsDestroyed());
    EXPECT_TRUE(waiting.IsDestroyed());
}

TEST_F(UiExportsTest, FindLuaObjectHandsAScriptTheInstanceItsWindowReports) {
    auto window = engine::GameObject::CreateUI("UILuaShop", uiParent->transform())->AddComponent<ProbeLuaWnd>();
    UIManager::Instance().Add("UILuaShop", window);
    lua.DoString("shop = { name = 'shop' }");
    window->instance = lua.Globals().RawGet<luabind::Table>("shop");
    lua.DoString(R"(
        local ui = Host.UIManager.Instance
        same = ui:FindLuaObject('UILuaShop') == shop
        missing = ui:FindLuaObject('nothing') == nil
    )");
    EXPECT_TRUE(Global<bool>("same"));
    EXPECT_TRUE(Global<bool>("missing"));
}

}  // namespace
}  // namespace tideshell
