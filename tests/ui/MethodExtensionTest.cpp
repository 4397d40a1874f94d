/*
 * Exercises the helper functions that add clicks, text, variables and destroy callbacks to plain
 * game objects. Several of them keep their state in a component on the object, so the tests also
 * check when that component appears and when its callbacks run. Frames are stepped by hand where
 * an effect is deferred.
 */
#include "ui/MethodExtension.h"

#include "UiTestFixture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Controls.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace tideshell {
namespace {

using engine::GameObject;
using engine::Ref;

class MethodExtensionTest : public testing_ui::UiTest {};

TEST_F(MethodExtensionTest, OnClickPassesTheObjectAndPlaysTheDefaultSound) {
    // The button gets a raycasting canvas above it and a graphic of its own so that the tap has
    // something to hit.
    auto canvas = GameObject::CreateUI("Canvas");
    canvas->AddComponent<engine::Canvas>();
    canvas->AddComponent<engine::GraphicRaycaster>();
    auto go = GameObject::CreateUI("btn", canvas->transform());
    go->AddComponent<engine::Image>();
    Ref<GameObject> got;
    int downs = 0;
    MethodExtension::OnClick(go, [&](const Ref<GameObject>& g) { got = g; });
    MethodExtension::OnPointDown(go, [&](const Ref<GameObject>&) { ++downs; });
    Tap({0, 0});
    EXPECT_EQ(got, go);
    EXPECT_EQ(downs, 1);
    // One sound for the whole tap: the click handler plays it, and the pointer-down handler adds
    // no second one.
    EXPECT_EQ(Played("Btn_Click"), 1);
}

TEST_F(MethodExtensionTest, SetTextFormatsIntoATextOrInputAndGetTextReadsThem) {
    auto label = GameObject::CreateUI("label");
    label->AddComponent<engine::Text>();
    MethodExtension::SetText(label, "Lv.{0}", {7});
    EXPECT_EQ(MethodExtension::GetText(label), "Lv.7");
    auto input = GameObject::CreateUI("input");
    input->AddComponent<engine::InputField>();
    MethodExtension::SetText(input, "{0}/{1}", {"a", "b"});
    EXPECT_EQ(MethodExtension::GetText(input), "a/b");
    // With neither a Text nor an InputField there is nowhere to store the string, so SetText has
    // no visible effect and GetText answers with an empty string.
    auto bare = GameObject::CreateUI("bare");
    MethodExtension::SetText(bare, "x");
    EXPECT_EQ(MethodExtension::GetText(bare), "");
    MethodExtension::SetRectSize(bare, 30, 40);
    EXPECT_EQ(bare->transform().As<engine::RectTransform>()->sizeDelta().y, 40);
}

TEST_F(MethodExtensionTest, VariablesAreStoredPerObjectAndReadingAddsNothing) {
    auto go = GameObject::Create("holder");
    EXPECT_EQ(MethodExtension::GetVar(go, "k"), "");
    // Reading an unset variable must not attach the storing component; that is left to SetVar.
    EXPECT_FALSE(go->GetComponent<MonoCustumVar>());
    MethodExtension::SetVar(go, "k", "1");
    // The second write replaces the value rather than adding another entry for the key.
    MethodExtension::SetVar(go, "k", "2");
    EXPECT_EQ(MethodExtension::GetVar(go, "k"), "2");
    EXPECT_EQ(MethodExtension::GetVar(go, "other"), "");
}

TEST_F(MethodExtensionTest, DestroyCallbacksRunOnceUnlessRemoved) {
    auto go = GameObject::Create("doomed");
    std::vector<std::string> calls;
    MethodExtension::RegisterDestroyCallback(go, [&](const Ref<GameObject>& g) { calls.push_back(g->name()); });
    // The returned number identifies this one callback, so removing it leaves the first
    // registration in place.
    int removed = MethodExtension::RegisterDestroyCallback(go, [&](const Ref<GameObject>&) { calls.push_back("x"); });
    MethodExtension::RemoveDestroyCallback(go, removed);
    engine::Destroy(go);
    // Destroy is deferred, so the callbacks have run after the step. The object is still readable
    // inside them, as the recorded name shows.
    scope.Step();
    EXPECT_EQ(calls, (std::vector<std::string>{"doomed"}));
}

TEST_F(MethodExtensionTest, MonoEventStagesSeeOnlyCallbacksAddedBeforeThem) {
    auto go = GameObject::Create("staged");
    // Awake runs inside AddComponent, before a caller can subscribe, whereas Start waits for a
    // frame and therefore sees the callback.
    auto events = go->AddComponent<MonoEvent>();
    int awakes = 0, starts = 0;
    events->AwakeEvent.Add([&](const Ref<GameObject>&) { ++awakes; });  // after Awake: never runs
    events->StartEvent.Add([&](const Ref<GameObject>&) { ++starts; });
    // Three frames rather than one, to show that Start fires once and does not repeat.
    scope.StepFrames(3);
    EXPECT_EQ(awakes, 0);
    EXPECT_EQ(starts, 1);
}

}  // namespace
}  // namespace tideshell
