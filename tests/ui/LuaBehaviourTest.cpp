/*
 * Binds LuaBehaviour components to script classes and checks the life cycle, button callbacks,
 * closing and engine hooks from the Lua side. The scripts append to global tables such as events,
 * clicks and contacts, and the tests compare those lists, so the order of calls is checked along
 * with their number. Lists are emptied from Lua where earlier entries would get in the way. Hooks
 * tied to frames need a scope step, while Awake and OnEnable run as soon as the object becomes
 * active.
 */
#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/Camera.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/Physics.h"
#include "luabind/EngineObjects.h"
#include "LuaScriptFixture.h"
#include "core/SysDefines.h"
#include "testkit/LogCapture.h"
#include "ui/LuaBehaviour.h"
#include "ui/MethodExtension.h"

namespace tideshell::testing_ui {
namespace {

using nlohmann::json;

// Describes a child that carries only a button, in the form AddTemplate takes; its name is what
// {"ref", name} entries point to.
json ButtonChild(const std::string& name) {
    return {{"name", name}, {"components", json::array({{{"type", "engine::Button"}}})}};
}

class LuaBehaviourTest : public LuaScriptTest {
protected:
    // An object bound to Lobby.UI.Panel with the given injected texts.
    engine::Ref<LuaBehaviour> Bind(const std::string& tag, engine::Ref<engine::Transform> parent = nullptr) {
        auto go = engine::GameObject::Create("Panel " + tag, parent);
        // Inactive while the fields are filled in: on an active object Awake would run inside
        // AddComponent, before luaFile and the injected texts are there.
        go->SetActive(false);
        auto component = go->AddComponent<LuaBehaviour>();
        component->luaFile = "Lobby.UI.Panel";
        // The class puts this tag in front of the events it records, which keeps several instances
        // apart in one list.
        component->injectionStrings = {{"tag", tag}};
        go->SetActive(true);
        return component;
    }
    // Calls the listener directly, so the buttons need neither a canvas nor a position.
    void Click(const engine::Ref<engine::GameObject>& go) {
        engine::PointerEventData data;
        data.clickCount = 1;
        EventTriggerListener::Get(go)->OnPointerClick(data);
    }
};

TEST_F(LuaBehaviourTest, DesignerSetClassIsInjectedThenWokenEnabledAndStarted) {
    AddTemplate("Lobby/UIPanel/Panel.prefab",
                {{"name", "Panel"},
                 {"components",
                  json::array({{{"type", "tideshell::LuaBehaviour"},
                                {"fields",
                                 {{"luaFile", "Lobby.UI.Panel"},
                                  {"injectionStrings", json::array({{{"name", "count"}, {"value", "12"}},
                                                                    {{"name", "ratio"}, {"value", "1.5"}},
                                                                    {{"name", "label"}, {"value", "abc"}},
                                                                    {{"name", "tag"}, {"value", "t"}}})},
                                  {"injectionObjects",
                                   json::array({{{"name", "okButton"}, {"value", {{"ref", "ok"}}}}})}}}}})},
                 {"children", json::array({ButtonChild("ok")})}});
    // Awake and OnEnable have run by the time this returns; Start waits for the first frame.
    auto instance = engine::Instantiate(*templates["Lobby/UIPanel/Panel.prefab"]);
    EXPECT_EQ(Strings("events"), std::vector<std::string>({"t Awake", "t OnEnable"}));
    // Texts become the Lua type they look like: "12" an integer, "1.5" a float and "abc" a string.
    // The fields are already set when the script looks at them.
    auto injected = lua().Globals().RawGet<std::map<std::string, std::string>>("injected");
    EXPECT_EQ(injected, (std::map<std::string, std::string>{
                            {"count", "integer"}, {"ratio", "float"}, {"label", "string"}, {"injectedFields", "true"}}));

    scope.Step();
    scope.Step();
    EXPECT_EQ(Strings("events"), std::vector<std::string>({"t Awake", "t OnEnable", "t Start"}));
    EXPECT_EQ(lua().Globals().RawGet<int>("updates"), 2);

    // The injected fields are the host's own objects.
    auto component = instance->GetComponent<LuaBehaviour>();
    // Compares addresses, so the table must hold the very same objects and not copies.
    EXPECT_EQ(component->luaData().RawGet<LuaBehaviour*>("owner"), component.Get());
    EXPECT_EQ(component->luaData().RawGet<engine::GameObject*>("gameObject"), instance.Get());
    EXPECT_EQ(component->luaData().RawGet<engine::GameObject*>("okButton"), 
              &instance->transform()->Find("ok")->owner());
    EXPECT_TRUE(MethodExtension::GetLuaObject(instance).SameValue(component->luaData()));
    EXPECT_FALSE(component->IsUI());
}

TEST_F(LuaBehaviourTest, ClickCallbacksRouteByTheFormOfTheirName) {
    struct Case {
        std::string name;
        std::string clicked;  // what the click recorded, or empty
        bool reported;        // reached the bridge as unresolved
    };
    // A bare name may be a method of the instance or a global function. A colon passes the table
    // before the dot as self, a dot calls a plain function, and a name with parentheses runs as
    // code. Names need not be ASCII. The last three lead nowhere and must be reported, not thrown.
    const std::vector<Case> cases = {
        {"OnOk", "instance OnOk p0 true", false},
        {"OnGlobal", "global p1 true", false},
        {"Shop.Panel:OnBuy", "Panel:OnBuy true p2", false},
        {"Shop.OnBuy", "Shop.OnBuy p3 true", false},
        {"record_code()", "code", false},
        {"购买", "instance 购买 p5", false},
        {"Missing", "", true},
        {"Shop.Nope.OnBuy", "", true},
        {"Shop.Panel:Missing", "", true},
    };
    json children = json::array();
    json invokers = json::array();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::string child = "b" + std::to_string(i);
        children.push_back(ButtonChild(child));
        invokers.push_back({{"button", {{"ref", child}}},
                            {"luaCallbackName", cases[i].name},
                            {"luaCallbackParam", "p" + std::to_string(i)},
                            {"audioName", "Btn_Click"}});
    }
    AddTemplate("Panel", {{"name", "Panel"},
                          {"components", json::array({{{"type", "tideshell::LuaBehaviour"},
                                                       {"fields",
                                                        {{"luaFile", "Lobby.UI.Panel"},
                                                         {"injectionObjects", json::array({{{"name", "okButton"},
                                                                                            {"value", {{"ref", "b0"}}}}})},
                                                         {"buttonInvokers", invokers}}}}})},
                          {"children", children}});
    auto panel = engine::Instantiate(*templates["Panel"]);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Emptied on each round so that every case sees only its own click.
        lua().DoString("clicks, notFound = {}, {}");
        Click(panel->transform()->Find("b" + std::to_string(i))->gameObject());
        const Case& c = cases[i];
        EXPECT_EQ(Strings("clicks"), c.clicked.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.clicked})
            << c.name;
        // The report names the script and the callback, for example "Lobby.UI.Panel|Missing".
        EXPECT_EQ(Strings("notFound"),
                  c.reported ? std::vector<std::string>{"Lobby.UI.Panel|" + c.name} : std::vector<std::string>{})
            << c.name;
    }
    // One sound per click, including the three whose callback could not be resolved.
    EXPECT_EQ(Played("Btn_Click"), static_cast<int>(cases.size()));
}

TEST_F(LuaBehaviourTest, AnotherClassTearsTheFirstInstanceDownAndClearingStopsEveryHook) {
    auto component = Bind("a");
    scope.Step();
    // A second handle on the table, so that it can still be examined after the component has
    // dropped it.
    luabind::Table first = component->luaData();
    component->injectionStrings = {{"tag", "b"}};
    // The same class name still builds a new instance. The old one gets its OnDestroy before the
    // new one wakes, and the new one picks up the changed tag.
    component->SetLuaFile("Lobby.UI.Panel");
    EXPECT_EQ(Strings("events"), std::vector<std::string>({"a Awake", "a OnEnable", "a Start", "a OnDestroy", "b Awake"}));
    EXPECT_FALSE(first.SameValue(component->luaData()));
    EXPECT_EQ(first.RawGet<luabind::Ref>("owner").Type(), LUA_TNIL) << "the first instance lets go of the component";

    // A class without "new" builds no instance and binds nothing.
    component->SetLuaFile("Lobby.UI.Plain");
    EXPECT_FALSE(component->luaData());
    EXPECT_EQ(Strings("events").back(), "b OnDestroy");

    component->SetLuaFile("Lobby.UI.Panel");
    // Run after the new instance has recorded its Awake, so only what the clearing causes is left
    // to see.
    lua().DoString("events, updates = {}, 0");
    component->ClearLuaFile();
    EXPECT_EQ(Strings("events"), std::vector<std::string>({"b OnDestroy"}));
    EXPECT_TRUE(component->luaFile.empty());
    EXPECT_FALSE(component->luaData());
    // Disabling, stepping and destroying would each call a hook on a bound instance. After
    // ClearLuaFile none of them may reach the script.
    component->gameObject()->SetActive(false);
    scope.Step();
    engine::Destroy(component->gameObject());
    scope.Step();
    EXPECT_EQ(Strings("events"), std::vector<std::string>({"b OnDestroy"}));
    EXPECT_EQ(lua().Globals().RawGet<int>("updates"), 0);
}

TEST_F(LuaBehaviourTest, AModuleThatReturnsNoClassFailsWithTheDesignersMessage) {
    auto component = Bind("a");
    try {
        component->SetLuaFile("Lobby.UI.Nothing");
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "lua脚本:'Lobby.UI.Nothing'未能正确返回类对象");
    }
    // The instance made by Bind is gone as well; a failed switch does not fall back to it.
    EXPECT_FALSE(component->luaData());
    try {
        // A module that cannot be loaded fails in a different way: the error is a LuaError and its
        // text names the module.
        component->SetLuaFile("Lobby.UI.Missing");
        FAIL();
    } catch (const luabind::LuaError& e) {
        EXPECT_NE(std::string(e.what()).find("[Lobby.UI.Missing] chunk "), std::string::npos) << e.what();
    }
}

TEST_F(LuaBehaviourTest, ButtonsOfAGoneComponentCallNothing) {
    auto button = engine::GameObject::Create("Buy");
    button->AddComponent<engine::Button>();
    auto holder = engine::GameObject::Create("Holder");
    holder->SetActive(false);
    auto component = holder->AddComponent<LuaBehaviour>();
    component->luaFile = "Lobby.UI.Panel";
    // The button sits on an object of its own, so it outlives the component that listens to it.
    component->buttonInvokers = {{button->GetComponent<engine::Button>(), "OnGlobal", "x", "", ButtonLockType::None, 0}};
    holder->SetActive(true);
    Click(button);
    EXPECT_EQ(Strings("clicks"), std::vector<std::string>({"global x true"}));

    engine::Destroy(holder);
    scope.Step();
    lua().DoString("clicks = {}");
    // The button still has its listener, but the click must neither run the global function nor be
    // reported as unresolved.
    Click(button);
    EXPECT_TRUE(Strings("clicks").empty());
    EXPECT_TRUE(Strings("notFound").empty());
}

TEST_F(LuaBehaviourTest, ALuaCloseTakesOverTheCloseOnce) {
    auto go = engine::GameObject::Create("Dialog");
    go->SetActive(false);
    auto component = go->AddComponent<LuaBehaviour>();
    component->luaFile = "Lobby.UI.Dialog";
    go->SetActive(true);
    component->Close();
    // The first call hands the close to the script and marks the component as closing, so the
    // second one does nothing.
    component->Close();
    EXPECT_EQ(Strings("events"), std::vector<std::string>({"Close"}));
    EXPECT_TRUE(component->isClosing);
    // Still open at this point: the script's Close has only been told, and nothing ends until
    // CloseDirect.
    EXPECT_FALSE(component->isClosed);

    // The script finishes the close itself.
    component->CloseDirect();
    // The object goes away with this frame, after which OnDestroy is recorded and the reference
    // tests false.
    scope.Step();
    EXPECT_EQ(Strings("events"), std::vector<std::string>({"Close", "OnClose", "OnDestroy"}));
    EXPECT_FALSE(go);
}

TEST_F(LuaBehaviourTest, InjectedTriggerContactsReachTheLuaHooks) {
    auto component = Bind("a");
    auto self = component->gameObject()->AddComponent<engine::BoxCollider>();
    self->isTrigger = true;
    auto other = engine::GameObject::Create("Fish")->AddComponent<engine::SphereCollider>();
    // Kept well away so that the shapes do not touch by themselves; the contacts below are
    // injected.
    other->transform()->SetPosition({100, 0, 0});
    // One physics step per frame.
    engine::Time::SetFixedDeltaTime(0.05f);
    auto frame = [&] { scope.Step(0.05); };
    frame();
    EXPECT_TRUE(Strings("contacts").empty()) << "far apart";

    // Held for two frames: the first reports enter and the second stay. Removing the contact gives
    // exit on the third.
    engine::Physics::InjectContact(self, other);
    frame();
    frame();
    engine::Physics::RemoveContact(self, other);
    frame();
    EXPECT_EQ(Strings("contacts"), std::vector<std::string>({"enter", "stay", "exit"}));
    // The hook receives the other collider itself, not the one on its own object.
    EXPECT_EQ(lua().Globals().RawGet<engine::Collider*>("lastOther"), other.Get());
}

TEST_F(LuaBehaviourTest, RenderObjectRunsOncePerCameraAndFrame) {
    Bind("a");
    engine::GameObject::Create("Main")->AddComponent<engine::Camera>();
    engine::GameObject::Create("UI")->AddComponent<engine::Camera>();
    // Three frames seen by two cameras make six calls. The bound object has no camera of its own.
    scope.StepFrames(3);
    EXPECT_EQ(lua().Globals().RawGet<int>("renders"), 6);
}

TEST_F(LuaBehaviourTest, LeavingTheGamePackageDestroysTheActiveLuaComponentsAfterUnInit) {
    // The entry script returns a table whose UnInit writes to the same events list as the
    // components, so their order can be compared.
    packages.Write("fish", {{"Fish/Scripts/Entry.lua.txt",
                             "return { UnInit = function(self) events[#events + 1] = 'UnInit' end }"}});
    tideshell::testing::ScriptPackages::Load("Fish");
    SysDefines::GamePackage = "Fish";
    LuaManager::Instance->Entry();
    auto root = Bind("root");
    // A child of root, to show the order within a hierarchy: the nested component is taken down
    // before its parent.
    auto nested = Bind("nested", root->transform());
    auto sleeping = Bind("sleeping");
    scope.Step();
    // Switched off before the list is emptied, so its own OnDisable does not appear in the
    // results.
    sleeping->gameObject()->SetActive(false);
    lua().DoString("events = {}");

    LuaManager::Instance->ClearLuaEvents();
    // UnInit runs inside the call, while the components are still alive; they only go with the
    // next frame.
    EXPECT_EQ(Strings("events"), std::vector<std::string>({"UnInit"}));
    scope.Step();
    EXPECT_EQ(Strings("events"), std::vector<std::string>({"UnInit", "nested OnDisable", "nested OnDestroy",
                                                           "root OnDisable", "root OnDestroy"}));
    EXPECT_FALSE(root);
    EXPECT_FALSE(nested);
    EXPECT_TRUE(sleeping) << "inactive components stay";
    // Static state, cleared so that later tests do not run as if they were inside this package.
    SysDefines::GamePackage.clear();
}

}  // namespace
}  // namespace tideshell::testing_ui
