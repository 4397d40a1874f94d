/*
 * Checks how UIManager opens windows from prefab paths, registers them by id, sorts them and
 * closes, hides or destroys them singly or in bulk. A loader installed by the fixture parses JSON
 * strings held in a map, so a test can open windows without prefab files. Registration and lookup
 * work at once, whereas sorting orders, object destruction and closing animations are checked
 * after frames have been stepped.
 */
#include "ui/UIManager.h"

#include <map>

#include "UiTestFixture.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/Template.h"
#include "engine/ui/Canvas.h"
#include "assets/ObjectPoolManager.h"
#include "luabind/State.h"

namespace tideshell {

namespace {

using engine::GameObject;
using engine::Ref;

// Both strings are pasted in unescaped, so they must not contain quotes or backslashes.
std::string WindowJson(const std::string& name, const std::string& type) {
    return R"({"name": ")" + name + R"(", "rect": {}, "components": [{"type": ")" + type + R"("}]})";
}

class UIManagerTest : public testing_ui::UiTest {
protected:
    UIManagerTest() {
        uiParent = GameObject::CreateUI("UIParent")->transform();
        templates["Lobby/UIPanel/UIShop.prefab"] = WindowJson("UIShop", "tideshell::UIWnd");
        templates["Lobby/UIPanel/UIBag.prefab"] = WindowJson("UIBag", "tideshell::UIWnd");
        templates["Lobby/UIPanel/UIMail.prefab"] = WindowJson("UIMail", "tideshell::UIWnd");
        templates["Lobby/UIPanel/UIMessageBox.prefab"] = WindowJson("UIMessageBox", "tideshell::UIMessageBox");
        templates["Lobby/UIPanel/UILuaShop.prefab"] = WindowJson("UILuaShop", "tideshell::ProbeLuaWnd");
        // Has no window component, for the case where a template loads but yields no window.
        templates["Lobby/UIPanel/Plain.prefab"] = R"({"name": "Plain", "rect": {}})";
        UIManager::SetPrefabLoader([this](const std::string& path) -> std::shared_ptr<const engine::Template> {
            auto it = templates.find(path);
            // A null template is how Open learns that the prefab could not be loaded.
            if (it == templates.end()) return nullptr;
            return engine::Template::Parse(it->second, path);
        });
    }
    ~UIManagerTest() override {
        // The loader captures this fixture, so it must be removed before the map it reads is gone.
        UIManager::SetPrefabLoader(nullptr);
    }
    UIManager& ui() { return UIManager::Instance(); }

    Ref<engine::Transform> uiParent;
    std::map<std::string, std::string> templates;
};

TEST_F(UIManagerTest, OpenRegistersByFileNameUnderUIParentAndSortsIt) {
    auto shop = ui().Open("Lobby/UIPanel/UIShop.prefab");
    ASSERT_TRUE(shop);
    EXPECT_EQ(ui().FindWnd("UIShop"), shop);
    EXPECT_EQ(shop->transform()->parent(), uiParent);
    auto bag = ui().Open("Lobby/UIPanel/UIBag.prefab");
    scope.Step();
    // Windows opened one after the other lie two orders apart, 400 and then 402, once a frame has
    // passed.
    EXPECT_EQ(shop->GetComponent<engine::Canvas>()->sortingOrder(), 400);
    EXPECT_EQ(bag->GetComponent<engine::Canvas>()->sortingOrder(), 402);
    EXPECT_EQ(UIManager::WindowId("a/b/UIWaiting.prefab"), "UIWaiting");
}

TEST_F(UIManagerTest, SingleInstanceWindowsReplaceMessageBoxesStack) {
    auto first = ui().Open("Lobby/UIPanel/UIShop.prefab");
    auto second = ui().Open("Lobby/UIPanel/UIShop.prefab");
    // A second Open of the same id closes the earlier window, and the id then leads to the new
    // one.
    EXPECT_TRUE(first->isClosed);
    EXPECT_EQ(ui().FindWnd("UIShop"), second);

    auto box1 = ui().Open("Lobby/UIPanel/UIMessageBox.prefab");
    auto box2 = ui().Open("Lobby/UIPanel/UIMessageBox.prefab");
    // Message boxes are the exception: both stay open, and a lookup by id answers the newest.
    EXPECT_FALSE(box1->isClosed);
    EXPECT_EQ(ui().FindWnd("UIMessageBox"), box2);
}

TEST_F(UIManagerTest, BulkClosesWorkOnASnapshot) {
    auto shop = ui().Open("Lobby/UIPanel/UIShop.prefab");
    auto bag = ui().Open("Lobby/UIPanel/UIBag.prefab");
    auto box = ui().Open("Lobby/UIPanel/UIMessageBox.prefab");
    scope.Step();
    // The scene close passes over the message box, which is therefore the one entry left in the
    // registry.
    ui().CloseSceneAll(false);
    EXPECT_TRUE(shop->isClosed);
    EXPECT_TRUE(bag->isClosed);
    EXPECT_FALSE(box->isClosed);
    EXPECT_EQ(ui().GetAllWnds().size(), 1u);

    ui().Open("Lobby/UIPanel/UIShop.prefab");
    ui().Open("Lobby/UIPanel/UIBag.prefab");
    ui().Open("Lobby/UIPanel/UIMail.prefab");
    // Unlike the scene close, this one takes the message box too. The box leaves the registry only
    // when its animation has ended, hence the frames before the count.
    ui().CloseAllExcept("UIMail");
    scope.StepFrames(10);  // the box's close animation
    EXPECT_EQ(ui().GetAllWnds().size(), 1u);
    EXPECT_TRUE(ui().FindWnd("UIMail"));
    // Only UIMail is left, and it is gone from the registry without a frame in between.
    ui().CloseAll();
    EXPECT_TRUE(ui().WindowDictionary().empty());
}

TEST_F(UIManagerTest, ACompelledSceneCloseClearsThePoolsAndTheEffectLayersButKeepsMessageBoxes) {
    auto effectDown = GameObject::CreateUI("EffectDown");
    auto effectUp = GameObject::CreateUI("EffectUp");
    auto below = GameObject::Create("spark", effectDown->transform());
    auto above = GameObject::Create("coin", effectUp->transform());
    auto prototype = GameObject::Create("fish");
    ObjectPoolManager::Instance()->New(prototype, 2);
    ASSERT_EQ(ObjectPoolManager::Instance()->pools().size(), 1u);
    auto shop = ui().Open("Lobby/UIPanel/UIShop.prefab");
    auto box = ui().Open("Lobby/UIPanel/UIMessageBox.prefab");
    scope.Step();

    // With true, the pools are emptied and the children of EffectDown and EffectUp destroyed as
    // well. The object the pool was made from lives on, as does the message box.
    ui().CloseSceneAll(true);
    scope.Step();
    EXPECT_TRUE(shop.IsDestroyed());
    EXPECT_FALSE(box->isClosing);
    EXPECT_TRUE(ObjectPoolManager::Instance()->pools().empty());
    EXPECT_TRUE(below.IsDestroyed());
    EXPECT_TRUE(above.IsDestroyed());
    EXPECT_FALSE(prototype.IsDestroyed());
}

TEST_F(UIManagerTest, FindLuaObjectAnswersTheInstanceTheWindowReports) {
    luabind::State lua;
    const auto instance = luabind::Table(lua.DoString("return { name = 'shop' }").at(0));
    auto window = ui().Open("Lobby/UIPanel/UILuaShop.prefab").As<ProbeLuaWnd>();
    ASSERT_TRUE(window);
    // The lookup asks the window each time: it is empty until the window has an instance, then
    // answers that same table. A plain window and an unknown id also give an empty value.
    EXPECT_TRUE(ui().FindLuaObject("UILuaShop").IsEmpty());
    window->instance = instance;
    EXPECT_TRUE(ui().FindLuaObject("UILuaShop").SameValue(instance));
    ui().Open("Lobby/UIPanel/UIShop.prefab");
    EXPECT_TRUE(ui().FindLuaObject("UIShop").IsEmpty());
    EXPECT_TRUE(ui().FindLuaObject("nothing").IsEmpty());
}

TEST_F(UIManagerTest, DestroyRemovesAtOnceAndTheWindowStillClosesOnce) {
    auto shop = ui().Open("Lobby/UIPanel/UIShop.prefab");
    ui().Open("Lobby/UIPanel/UIBag.prefab");
    // The id is free at once, but the object itself is checked for destruction only after a frame.
    ui().Destroy("UIShop");
    EXPECT_FALSE(ui().FindWnd("UIShop"));
    // UIShop has already left the registry, so the exception matches nothing and UIBag goes too.
    ui().DestroyAllExcept("UIShop");
    scope.Step();
    EXPECT_TRUE(shop.IsDestroyed());
    EXPECT_TRUE(ui().WindowDictionary().empty());
}

TEST_F(UIManagerTest, MissingTemplatesAndWindowlessTemplatesAreLoggedAndYieldNothing) {
    std::vector<std::string> errors;
    auto sub = engine::Log::Subscribe([&](const std::string& message, const std::string&, engine::LogType type) {
        // Other log types are dropped so that the indexes below match the three failing calls in
        // order.
        if (type == engine::LogType::Error) errors.push_back(message);
    });
    EXPECT_FALSE(ui().Open("Lobby/UIPanel/Nope.prefab"));
    EXPECT_FALSE(ui().Open("Lobby/UIPanel/Plain.prefab"));
    ui().Hide("ghost");
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0], "[UIManager.Open] 预制体加载失败！path:Lobby/UIPanel/Nope.prefab");
    EXPECT_EQ(errors[1], "[UIManager] 预制体未添加UIWnd组件！path:Lobby/UIPanel/Plain.prefab");
    EXPECT_EQ(errors[2], "窗口不存在id: ghost");
    // The clone shows that the template is instantiated before the missing window component is
    // noticed.
    EXPECT_TRUE(engine::SceneManager::FindByName("Plain(Clone)"));  // left in the scene
}

TEST_F(UIManagerTest, BackKeyConcernsTheHighestSortedWindowOfLayersFourToSeven) {
    EXPECT_FALSE(ui().TopmostBackKeyWindow());
    auto shop = ui().Open("Lobby/UIPanel/UIShop.prefab");
    auto bag = ui().Open("Lobby/UIPanel/UIBag.prefab");
    scope.Step();
    // Both windows sit in the same layer, so the later one wins with 402 over 400.
    EXPECT_EQ(ui().TopmostBackKeyWindow(), bag);
    auto box = ui().Open("Lobby/UIPanel/UIMessageBox.prefab");
    scope.Step();
    EXPECT_EQ(ui().TopmostBackKeyWindow(), box);
    box->Close();
    bag->Close();
    scope.StepFrames(10);  // the box's close animation
    // With the box and the bag closed, the choice falls back to the window beneath them.
    EXPECT_EQ(ui().TopmostBackKeyWindow(), shop);
}

TEST_F(UIManagerTest, AddIgnoresAWindowRegisteredUnderAnotherId) {
    auto shop = ui().Open("Lobby/UIPanel/UIShop.prefab");
    // The window already has its own id, so a second key for it is refused.
    ui().Add("alias", shop);
    EXPECT_FALSE(ui().FindWnd("alias"));
    // Hiding only deactivates the object. The window stays registered, which is why Show can find
    // it by the same id.
    ui().Hide("UIShop");
    EXPECT_FALSE(shop->gameObject()->activeSelf());
    ui().Show("UIShop");
    EXPECT_TRUE(shop->gameObject()->activeSelf());
}

}  // namespace
}  // namespace tideshell
