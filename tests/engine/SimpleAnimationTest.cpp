/*
 * Checks named animation states: how they are read from a template, how they advance and end under
 * their wrap modes, and what a copy of the object shares with its source. The fixture builds one
 * model from JSON, and its members depend on their order, since the scope must exist before the
 * model and the model before its animation. Time moves only through scope.StepFrames, so the
 * expected times are frame count times step length times speed.
 */
#include <gtest/gtest.h>

#include "engine/EngineTestScope.h"
#include "engine/GameObject.h"
#include "engine/Template.h"
#include "engine/animation/SimpleAnimation.h"

using namespace engine;

namespace {

class SimpleAnimationTest : public testing::Test {
protected:
    EngineTestScope scope;
    // Five states are listed, but a repeated name keeps its first entry, so four remain. The
    // expectations below show wrapMode 2 looping, 8 holding the last frame, and a clip without the
    // field playing once. The last state has no clip at all.
    Ref<GameObject> model = Instantiate(*Template::Parse(R"({"name": "Model", "components": [
        {"type": "engine::SimpleAnimation", "fields": {"states": [
            {"name": "Default", "clip": {"name": "idle", "length": 2, "wrapMode": 2}},
            {"name": "wave", "clip": {"name": "wave", "length": 1}},
            {"name": "hold", "clip": {"name": "hold", "length": 0.5, "wrapMode": 8}},
            {"name": "wave", "clip": {"name": "second wave", "length": 9}},
            {"name": "empty"}]}},
        {"type": "engine::SimpleAnimationProxy"}]})",
                                                        "models/Model.json"));
    Ref<SimpleAnimation> animation = model->GetComponent<SimpleAnimation>();
};

TEST_F(SimpleAnimationTest, StatesComeFromTheTemplateWithTheirClipsLengthsAndFirstOfEachName) {
    ASSERT_EQ(animation->GetStateCount(), 4) << "the second \"wave\" is left out";
    EXPECT_FLOAT_EQ(animation->GetState("Default")->length(), 2);
    EXPECT_EQ(animation->GetState("wave")->clip()->name(), "wave");
    EXPECT_FLOAT_EQ((*animation)["hold"]->length(), 0.5f);
    EXPECT_FLOAT_EQ(animation->GetState("empty")->length(), 0) << "a state without a clip";
    EXPECT_EQ(animation->GetState("run"), nullptr);
}

TEST_F(SimpleAnimationTest, PlayingAStateStopsTheOthersAndEachWrapModeEndsItsOwnWay) {
    ASSERT_TRUE(animation->Play("Default"));
    EXPECT_TRUE(animation->IsPlaying("Default"));
    EXPECT_FALSE(animation->Play("run")) << "an unknown state";
    EXPECT_TRUE(animation->IsPlaying("Default")) << "an unknown state changes nothing";

    // The proxy on the same object forwards to the animation, so playing through it must stop the
    // current state and rewind it to 0.
    ASSERT_TRUE(model->GetComponent<SimpleAnimationProxy>()->Play("wave"));
    EXPECT_FALSE(animation->IsPlaying("Default"));
    EXPECT_FLOAT_EQ(animation->GetState("Default")->time(), 0);
    auto wave = animation->GetState("wave");
    scope.StepFrames(6, 0.1);
    EXPECT_TRUE(wave->isPlaying());
    EXPECT_NEAR(wave->normalizedTime(), 0.6f, 1e-3f);
    // Twelve steps of 0.1 s pass the clip length of 1, so the state stops by itself and its time
    // returns to 0.
    scope.StepFrames(6, 0.1);
    EXPECT_FALSE(wave->isPlaying()) << "a Once state ends at its length";
    EXPECT_FLOAT_EQ(wave->time(), 0);
    EXPECT_FALSE(animation->isPlaying());

    animation->Play("hold");
    scope.StepFrames(3, 0.3);
    EXPECT_TRUE(animation->IsPlaying("hold")) << "ClampForever keeps playing";
    // 0.9 s have passed, but the time is held at the clip length of 0.5.
    EXPECT_FLOAT_EQ(animation->GetState("hold")->time(), 0.5f);

    animation->Play("Default");
    animation->GetState("Default")->speed = 2;
    scope.StepFrames(30, 0.1);
    EXPECT_TRUE(animation->IsPlaying("Default")) << "a Loop state goes on";
    // 30 steps of 0.1 s at speed 2 give 6. The time of a looping state keeps growing and is not
    // folded back into the clip length of 2. The tolerance covers rounding summed over the steps.
    EXPECT_NEAR(animation->GetState("Default")->time(), 6, 1e-3f);

    animation->Stop();
    EXPECT_FALSE(animation->isPlaying());
    EXPECT_FLOAT_EQ(animation->GetState("Default")->time(), 0);
}

TEST_F(SimpleAnimationTest, StatesAddedAndRemovedAtRunTimeSurviveACopy) {
    EXPECT_TRUE(animation->AddState(AnimationClip::Create("nod", 0.4f), "nod"));
    EXPECT_FALSE(animation->AddState(AnimationClip::Create("nod", 1), "nod")) << "the name is taken";
    EXPECT_FALSE(animation->AddState(nullptr, "nothing"));
    animation->Play("wave");
    EXPECT_TRUE(animation->RemoveState("wave"));
    EXPECT_FALSE(animation->RemoveState("wave"));
    EXPECT_FALSE(animation->isPlaying()) << "a removed state stops";

    auto copy = Instantiate(model)->GetComponent<SimpleAnimation>();
    // Four from the template, plus "nod", minus "wave". The copy follows the source as it is now,
    // not the template it came from.
    ASSERT_EQ(copy->GetStateCount(), 4);
    EXPECT_NE(copy->GetState("nod"), nullptr);
    EXPECT_EQ(copy->GetState("wave"), nullptr);
    EXPECT_NE(copy->GetState("nod"), animation->GetState("nod")) << "each copy times its own states";
    EXPECT_EQ(copy->GetState("nod")->clip(), animation->GetState("nod")->clip()) << "and shares the clips";
}

}  // namespace
