/*
 * Runs Lua scripts against the engine exports and checks from C++ what they leave behind. The
 * globals a script sets stay in the fixture's Lua state, so later Eval and ErrorOf calls in the
 * same test build on them and the order of the calls matters. Frames advance only through
 * scope.Step, which comes before the checks on input, on frame time and on objects whose
 * destruction was put off. Failures a script should raise are matched on part of their message,
 * since ErrorOf returns the caught text or "(no error)".
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/EngineTestScope.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/ui/Text.h"
#include "EngineScriptFixture.h"
#include "luabind/EngineExports.h"
#include "luabind/Luabind.h"

namespace {

using luabind::LuaError;

using EngineExportsTest = testing_luabind::EngineScriptTest;

TEST_F(EngineExportsTest, ScriptBuildsAScene) {
    // Locals would vanish when the chunk ends, so what the checks below need is left global. The
    // camera size is set before Instantiate because the copy is expected to carry it.
    lua.DoString(R"(
        root = E.GameObject('Root')
        root.transform.position = E.Vector3(10, 0, 0)
        root.transform.localScale = E.Vector3(2, 2, 2)
        child = E.GameObject.Create('Child', root.transform)
        child.transform.localPosition = E.Vector3(1, 2, 3)
        child.tag = 'Player'
        child.layer = 5
        camera = child:AddComponent('Engine.Camera')
        camera.orthographicSize = 3
        loose = E.GameObject('Loose')
        loose.transform:SetParent(child.transform, false)
        copy = E.Object.Instantiate(child, root.transform)
    )");
    struct Case {
        const char* lua;
        bool holds;
    };
    // The child's world position is the root's position plus its scale times the local offset: (10
    // + 2*1, 0 + 2*2, 0 + 2*3) = (12, 4, 6). The root has two children, the child and its copy,
    // because loose hangs below the child. Parenting loose with false keeps its local position at
    // zero instead of its world position.
    const Case cases[] = {
        {"child.transform.position == E.Vector3(12, 4, 6)", true},
        {"child.transform.parent == root.transform", true},
        {"root.transform.childCount == 2 and root.transform:GetChild(0) == child.transform", true},
        {"root.transform:Find('Child') == child.transform", true},
        {"E.GameObject.Find('Root/Child') == child", true},
        {"E.GameObject.FindWithTag('Player') == child", true},
        {"child:GetComponent('Engine.Camera') == camera and camera.gameObject == child", true},
        {"root:GetComponentInChildren('Engine.Camera') == camera", true},
        {"#root:GetComponentsInChildren('Engine.Camera') == 2", true},
        {"copy.transform:GetComponent('Engine.Camera').orthographicSize == 3", true},
        {"loose.transform.localPosition == E.Vector3() and loose.transform.root == root.transform", true},
        {"child.activeInHierarchy and child.layer == 5 and child:CompareTag('Player')", true},
        {"tostring(child.transform.localPosition) == '(1.00, 2.00, 3.00)'", true},
        {"E.Quaternion.Euler(0, 90, 0) * E.Vector3(0, 0, 1) ~= E.Vector3(0, 0, 1)", true},
        {"(E.Vector3(1, 2, 3) * 2 - E.Vector3.one).y == 3", true},
        {"E.PointerEventData().clickCount == 0 and not E.PointerEventData().dragging", true},
    };
    for (const auto& c : cases) EXPECT_EQ(Eval<bool>(c.lua), c.holds) << c.lua;

    // Deactivating the root also makes the child inactive in the hierarchy, and a lookup by path
    // then skips it.
    lua.DoString("root:SetActive(false)");
    EXPECT_FALSE(Eval<bool>("child.activeInHierarchy"));
    EXPECT_TRUE(Eval<bool>("E.GameObject.Find('Root/Child') == nil"));
    EXPECT_NE(ErrorOf("child:AddComponent('Engine.Nothing')").find("Engine.Nothing"), std::string::npos);

    // Kept is marked to outlive scene changes and has no tie to root, so it must still be found
    // once root is gone.
    lua.DoString("E.Object.Destroy(root); E.Object.DontDestroyOnLoad(E.GameObject('Kept'))");
    EXPECT_TRUE(Eval<bool>("Host.IsAlive(child)")) << "destruction waits for the end of the frame";
    // Ending the frame carries out the destruction, which takes the child and its camera along
    // with the root.
    scope.Step();
    EXPECT_FALSE(Eval<bool>("Host.IsAlive(child) or Host.IsAlive(camera)"));
    // The Lua variables still refer to the dead objects. A read, a write through the transform and
    // a write on the component must raise an error rather than reach freed state.
    for (const char* use : {"return child.name", "child.transform.position = E.Vector3()", "camera.depth = 1"}) {
        EXPECT_NE(ErrorOf(use).find("attempt to use a destroyed Engine."), std::string::npos) << use;
    }
    EXPECT_TRUE(Eval<bool>("E.GameObject.Find('Kept') ~= nil"));
}

TEST_F(EngineExportsTest, TimeInputRandomAndLog) {
    std::vector<std::string> lines;
    // The subscription is held in a local so that it lasts for the test; the callback writes to
    // lines, which is declared first and so destroyed last.
    auto subscription = engine::Log::Subscribe(
        [&](const std::string& message, const std::string&, engine::LogType) { lines.push_back(message); });
    engine::Input::InjectKeyDown(engine::KeyCode::Escape);
    scope.Step(0.25);
    EXPECT_TRUE(Eval<bool>("E.Input.GetKeyDown(E.KeyCode.Escape) and not E.Input.GetKeyDown(E.KeyCode.Space)"));
    EXPECT_TRUE(Eval<bool>("E.Time.frameCount == 1 and math.abs(E.Time.deltaTime - 0.25) < 1e-6"));
    // Scaled time is 0.25 * 0.5 = 0.125, while unscaledDeltaTime keeps the full 0.25.
    lua.DoString("E.Time.timeScale = 0.5");
    scope.Step(0.25);
    EXPECT_TRUE(Eval<bool>("math.abs(E.Time.deltaTime - 0.125) < 1e-6 and E.Time.unscaledDeltaTime == 0.25"));
    EXPECT_NE(ErrorOf("E.Time.frameCount = 3").find("Engine.Time.frameCount is read-only"), std::string::npos);

    // Equal seeds must give equal sequences, compared as joined text. Range with integers leaves
    // out its upper bound, so Range(1, 4) yields 1 to 3; with floats both ends are allowed.
    lua.DoString(R"(
        local function draw()
            local values = {}
            for i = 1, 20 do values[#values + 1] = E.Random.Range(1, 4) end
            values[#values + 1] = E.Random.value
            return table.concat(values, ' ')
        end
        E.Random.InitState(7); first = draw()
        E.Random.InitState(7); second = draw()
        inRange = true
        for i = 1, 200 do
            local n = E.Random.Range(1, 4)
            local f = E.Random.Range(0.5, 0.75)
            local p = E.Random.insideUnitSphere
            inRange = inRange and math.type(n) == 'integer' and n >= 1 and n < 4 and f >= 0.5 and f <= 0.75
                and p.magnitude <= 1.0001 and math.abs(E.Random.onUnitSphere.magnitude - 1) < 1e-4
        end
        E.Debug.Log('seen ' .. first:sub(1, 1)); E.Debug.LogWarning('careful'); E.Debug.LogError(42)
    )");
    EXPECT_EQ(Eval<std::string>("first"), Eval<std::string>("second"));
    EXPECT_TRUE(Eval<bool>("inRange"));
    // ASSERT stops the test here, because the lines below index from the end of the vector.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 2], "careful");
    EXPECT_EQ(lines.back(), "42");
}

TEST_F(EngineExportsTest, ControlsTakeLuaCallbacks) {
    lua.DoString(R"(
        panel = E.GameObject.CreateUI('Panel')
        panel.transform.sizeDelta = E.Vector2(300, 200)
        label = panel:AddComponent('Engine.Text')
        label.text = '水族馆'
        label.color = E.Color(1, 0, 0)
        button = panel:AddComponent('Engine.Button')
        clicks = 0
        id = button:AddClickListener(function() clicks = clicks + 1 end)
        slider = panel:AddComponent('Engine.Slider')
        slider.maxValue = 10
        seen = nil
        slider:SetValueChangedListener(function(v) seen = v end)
        toggle = panel:AddComponent('Engine.Toggle')
        toggle.isOn = false
    )");
    auto panel = engine::GameObject::Find("Panel");
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->GetComponent<engine::Text>()->text(), "水族馆");
    // Two presses come before the listener is removed by its id and one after, so clicks ends at
    // 2. The slider's 4 lies within its maximum of 10 and reaches the listener unchanged.
    lua.DoString("button:Press(); button:Press(); button:RemoveClickListener(id); button:Press(); slider.value = 4");
    EXPECT_EQ(Eval<int>("clicks"), 2);
    EXPECT_EQ(Eval<double>("seen"), 4.0);
    EXPECT_TRUE(Eval<bool>("panel.transform.rect.width == 300 and #panel.transform:GetWorldCorners() == 4"));
    EXPECT_TRUE(Eval<bool>("label.color == E.Color(1, 0, 0, 1) and not toggle.isOn"));
    // A misspelt member must raise an error that names it, rather than quietly create a new field.
    EXPECT_NE(ErrorOf("label.txt = 'typo'").find("cannot set 'txt': Engine.Text has no member of that name"),
              std::string::npos);
}

}  // namespace
