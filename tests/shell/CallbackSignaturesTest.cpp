// Each callback signature scripts hand to the host, through a real member
// that takes it: the script passes a Lua function, the host calls it with
// its own arguments (and uses its result), on a runtime with every export.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "engine/EngineTestScope.h"
#include "engine/GameObject.h"
#include "engine/ui/PointerEventData.h"
#include "luabind/Luabind.h"
#include "shell/GameController.h"
#include "shell/ShellExports.h"
#include "tasks/TimerCore.h"

namespace tideshell {
namespace {

// One table entry, run as one test. The fields are plain pointers, so they must point at text that
// outlives the table, as string literals do.
struct Row {
    const char* signature;
    const char* member;
    // Hands a function to the member; the host's later call (the frames
    // below, or at once) writes `got`.
    const char* script;
    // Compared with `got` after tostring, so every result is text here: a number reads "0.5", a
    // boolean "false". A function that was never called leaves "nil", which no row expects.
    const char* expected;
};

// GoogleTest finds this through argument-dependent lookup when it prints a parameter. Without it a
// failing row would show up as raw bytes of four pointers.
void PrintTo(const Row& row, std::ostream* out) { *out << row.signature << " via " << row.member; }

// What each function wrote, compared as text.
const Row kRows[] = {
    {"()", "TimerCore.ScheduleOnce", "Host.TimerCore.ScheduleOnce(0.05, function(...) got = 'called ' .. select('#', ...) end)",
     "called 0"},
    {"(float)", "TimerCore.Schedule",
     "id = Host.TimerCore.Schedule(0.05, function(elapsed) got = math.type(elapsed) .. ' ' .. tostring(elapsed > 0) "
     "Host.TimerCore.Unschedule(id) end)",
     "float true"},
    {"(string)", "GameController.SendSdkCommandReq",
     "Host.GameController.Instance:SendSdkCommandReq('ShareReq', '{}', function(json) got = type(json) .. ' ' .. "
     "tostring(json:find('\"success\"') ~= nil) end)",
     "string true"},
    {"(32-bit integer)", "UIExt.UUICenterOnChild.OnPageChange",
     "local pages = go:AddComponent('UIExt.UUICenterOnChild') pages:OnPageChange(function(page) got = math.type(page) "
     ".. ' ' .. page end) pages.CurrentPage = 2",
     "integer 2"},
    {"UI action ()", "Engine.Button.AddClickListener",
     "local button = go:AddComponent('Engine.Button') button:AddClickListener(function(...) got = 'click ' .. "
     "select('#', ...) end) button:Press()",
     "click 0"},
    {"UI action (float)", "Engine.Slider.SetValueChangedListener",
     "local slider = go:AddComponent('Engine.Slider') slider:SetValueChangedListener(function(v) got = v end) "
     "slider.value = 0.5",
     "0.5"},
    {"UI action (bool)", "Engine.Toggle.onValueChanged",
     "local toggle = go:AddComponent('Engine.Toggle') toggle.onValueChanged:Add(function(on) got = on end) "
     "toggle.isOn = not toggle.isOn gotWas = toggle.isOn",
     "false"},
    {"(object)", "Engine.SkeletonAnimation.AddCompleteListener",
     "local s = go:AddComponent('Engine.SkeletonAnimation') s.animations = { Host.Engine.SkeletonAnimationInfo('die', "
     "0.01) } local entry = s:SetAnimation(0, 'die', false) s:AddCompleteListener(function(e) got = tostring(e == "
     "entry) end)",
     "true"},
    {"(object, object)", "LongPress.onUp",
     "local press = go:AddComponent('LongPress') press.onUp = function(t, e) got = tostring(t == go.transform) .. ' ' "
     ".. e.pointerId end press:OnPointerUp(pointer)",
     "true 7"},
    {"(scene object)", "MethodExtension.RegisterDestroyCallback",
     "local doomed = Host.Engine.GameObject('doomed') Host.MethodExtension.RegisterDestroyCallback(doomed, "
     "function(o) got = o.name end) Host.Engine.Object.Destroy(doomed)",
     "doomed"},
    {"(pointer event record)", "EventTriggerListener.SetEventHandle",
     "local l = Host.EventTriggerListener.Get(go) l:SetEventHandle(Host.EnumTouchEventType.OnDown, "
     "function(e) got = e.pointerId end) l:OnPointerDown(pointer)",
     "7"},
    {"() -> float", "Engine.Tweens.To",
     "local value = 2 Host.Engine.Tweens.To(function() return value end, function(v) value = v got = "
     "string.format('%.1f', v) end, 4, 0.1)",
     "4.0"},
    {"(Lua table)", "LuaBehaviour.luaStart",
     "local b = go:AddComponent('LuaBehaviour') b.scriptTable = { name = 'lobby' } b.luaStart = function(self) got "
     "= self.name end",
     "lobby"},
};

// Every row gets its own fixture and so a new Lua runtime. `got` therefore starts as nil, and a
// row cannot pass on the result of the one before.
class CallbackSignaturesTest : public ::testing::TestWithParam<Row> {
protected:
    // The members exist before this body runs, so the engine scope and the runtime are ready for
    // the objects made here. The timers are reset first so that nothing scheduled by an earlier
    // test fires during the frames of this one.
    CallbackSignaturesTest() {
        TimerCore::Reset();
        RegisterAllExports(lua);
        // Needed by the row that goes through `Host.GameController.Instance`. No Android side is
        // installed here, so that request is answered at once with a failure text, which still
        // contains the "success" key the script looks for.
        controller = engine::GameObject::Create("controller")->AddComponent<GameController>();
        go = engine::GameObject::CreateUI("target");
        // The LongPress and EventTriggerListener rows read this 7 back as `e.pointerId`, which
        // shows that the event passed in is the one that arrives.
        pointer.pointerId = 7;
        lua.Globals().RawSet("go", go);
        lua.Globals().RawSet("pointer", pointer);
    }
    // A destructor body runs before the members go, so the timers are reset while the runtime
    // whose functions they may hold still exists.
    ~CallbackSignaturesTest() override { TimerCore::Reset(); }

    // Declared first and so destroyed last: the references and the Lua runtime below are gone
    // before the engine scope ends.
    engine::EngineTestScope scope;
    luabind::State lua;
    engine::Ref<GameController> controller;
    engine::Ref<engine::GameObject> go;
    engine::PointerEventData pointer;
};

TEST_P(CallbackSignaturesTest, TheHostCallsTheLuaFunctionWithItsArguments) {
    const Row& row = GetParam();
    lua.DoString(row.script);
    // Ten frames of 0.02 s make 0.2 s, enough for the longest wait in the table, the 0.1 s tween.
    // Rows whose callback comes at once simply idle through them.
    for (int frame = 0; frame < 10; ++frame) {
        scope.Step(0.02);
        TimerCore::Run();
    }
    lua.DoString("got = tostring(got)");
    EXPECT_EQ(lua.Globals().RawGet<std::string>("got"), row.expected) << row.signature << " via " << row.member;
}

// Makes one test per row, named after its member. The names must be unique within the suite, so
// two rows with the same member would clash.
INSTANTIATE_TEST_SUITE_P(OneMemberPerSignature, CallbackSignaturesTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // "TimerCore.ScheduleOnce" becomes "TimerCore_ScheduleOnce". The cast
                             // to unsigned char matters because isalnum is undefined for negative
                             // values.
                             std::string name;
                             for (const char* c = info.param.member; *c && *c != ' '; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

}  // namespace
}  // namespace tideshell
