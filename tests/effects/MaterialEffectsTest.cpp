/*
 * Puts effect components on a game object, steps the engine's clock by hand and reads back what
 * they wrote. The fixture gives the object one renderer over one material asset; the components
 * write to the renderer's own copy, which the tests reach through renderer->material(). Component
 * fields have to be set before the first step. The timed tests begin with Step(0), which runs a
 * first frame without spending time, so the later frames add up to exact moments.
 */
#include <gtest/gtest.h>

#include <memory>

#include "effects/EffectsExports.h"
#include "effects/FadeOutForTime.h"
#include "effects/MeshDeep.h"
#include "effects/ShaderEmissionTween.h"
#include "effects/UVMove.h"
#include "engine/EngineTestScope.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/render/Renderer.h"
#include "luabind/EngineExports.h"
#include "luabind/Luabind.h"

namespace tideshell {
namespace {

using engine::Material;
using engine::MeshRenderer;
using engine::Ref;
using Style = ShaderEmissionTween::Style;

// An object with a mesh renderer over one shared material asset.
class MaterialEffectsTest : public ::testing::Test {
protected:
    MaterialEffectsTest() {
        // No tween below produces -1, so a reading of 0 after the first step proves that the tween
        // wrote its start value.
        asset->SetFloat("_EmissionTimeScale", -1);
        asset->SetFloat("_BumpAmt", 100);
        object = engine::GameObject::Create("effect");
        renderer = object->AddComponent<MeshRenderer>();
        renderer->SetSharedMaterial(engine::MakeRef(asset.get()));
    }
    float Emission() { return renderer->material()->GetFloat("_EmissionTimeScale"); }
    // Leaves method and curve at their defaults. The values expected below (a quarter of the time
    // gives a quarter of the way) rely on the default method being linear.
    Ref<ShaderEmissionTween> Tween(Style style, float duration, float from, float to) {
        auto tween = object->AddComponent<ShaderEmissionTween>();
        tween->mStyle = style;
        tween->duration = duration;
        tween->from = from;
        tween->to = to;
        return tween;
    }

    // Declared first so that it is built before the objects and, as members are destroyed in
    // reverse order, outlives the references to them.
    engine::EngineTestScope scope;
    std::shared_ptr<Material> asset = std::make_shared<Material>("Glow");
    Ref<engine::GameObject> object;
    Ref<MeshRenderer> renderer;
};

// Four frames of 0.25 s are 1 s of 2, so the factor is 0.5 and the value 0 + 0.5 * 10 = 5. The
// next four reach 2 s, where the end is written exactly and the tween switches off.
TEST_F(MaterialEffectsTest, OnceTweenIsHalfwayAtHalfTimeThenArrivesAndDisablesItself) {
    auto tween = Tween(Style::Once, 2, 0, 10);
    scope.Step(0);
    EXPECT_FLOAT_EQ(Emission(), 0);
    scope.StepFrames(4, 0.25);
    EXPECT_FLOAT_EQ(Emission(), 5);
    EXPECT_TRUE(tween->enabled());
    scope.StepFrames(4, 0.25);
    EXPECT_FLOAT_EQ(Emission(), 10);
    EXPECT_FALSE(tween->enabled());
    EXPECT_EQ(asset->GetFloat("_EmissionTimeScale"), -1) << "the asset is untouched";
}

TEST_F(MaterialEffectsTest, TheCurveReshapesTheEasedFactorAndAnEmptyOneIsSkipped) {
    auto flat = Tween(Style::Once, 2, 0, 10);
    // A curve that is 0.2 everywhere. At half time the eased factor 0.5 goes in, 0.2 comes out,
    // and the value is 10 * 0.2 = 2 instead of 5.
    flat->animationCurve = engine::AnimationCurve({{0, 0.2f, 0, 0}, {1, 0.2f, 0, 0}});
    scope.Step(0);
    scope.StepFrames(4, 0.25);
    EXPECT_FLOAT_EQ(Emission(), 2);

    // The first tween is only halfway and still running; left enabled, it would write the same
    // property as the second one.
    flat->SetEnabled(false);
    auto plain = Tween(Style::Once, 2, 0, 10);
    // An empty curve evaluates to 0, so applying it would pin the value to the start. Skipped, it
    // leaves 0.5 s of 2 s as 0.25, hence 2.5.
    plain->animationCurve = engine::AnimationCurve();
    scope.Step(0);
    scope.StepFrames(2, 0.25);
    EXPECT_FLOAT_EQ(Emission(), 2.5f);
}

// With no duration there is no time ratio to form: the very first frame, itself of zero length,
// has to write the end value 7 and finish.
TEST_F(MaterialEffectsTest, OnceTweenOfNoDurationWritesTheEndAtOnce) {
    auto tween = Tween(Style::Once, 0, 3, 7);
    scope.Step(0);
    EXPECT_FLOAT_EQ(Emission(), 7);
    EXPECT_FALSE(tween->enabled());
}

TEST_F(MaterialEffectsTest, PingPongGoesUpAndBackAndLoopWrapsAround) {
    auto pingPong = Tween(Style::PingPong, 1, 0, 1);
    scope.Step(0);
    // Quarter-second frames: up to 1, back down to 0, and up again.
    for (const float expected : {0.25f, 0.5f, 0.75f, 1.0f, 0.75f, 0.5f, 0.25f, 0.0f, 0.25f}) {
        scope.Step(0.25);
        EXPECT_NEAR(Emission(), expected, 1e-5f) << "at time " << engine::Time::time();
    }
    // Ping-pong has no end, so the tween must still be enabled after 2.25 s, more than two
    // durations.
    EXPECT_TRUE(pingPong->enabled());

    pingPong->SetEnabled(false);
    auto loop = Tween(Style::Loop, 1, 0, 1);
    scope.Step(0);
    // 1.25 s into a 1 s loop leaves 0.25 after the wrap, where a ping-pong would read 0.75.
    scope.StepFrames(5, 0.25);
    EXPECT_NEAR(Emission(), 0.25f, 1e-5f);
}

TEST_F(MaterialEffectsTest, EasesMeetAtTheEndsAndBendTheMiddle) {
    using M = ShaderEmissionTween::Method;
    struct Case {
        M method;
        bool steeper;
        float half;
    };
    // Plain EaseIn at one half is 1 - sin(45 degrees) = 0.2929, and the steeper value is its
    // square, 0.0858. EaseOut mirrors both: 0.7071 and 1 - 0.0858 = 0.9142. The two bounces mirror
    // each other as well, so their halves add up to 1.
    for (const Case& c : {Case{M::Linear, false, 0.5f}, Case{M::EaseIn, false, 1 - 0.70710678f},
                          Case{M::EaseIn, true, 0.0857864f}, Case{M::EaseOut, false, 0.70710678f},
                          Case{M::EaseOut, true, 0.9142135f}, Case{M::EaseInOut, false, 0.5f},
                          Case{M::BounceIn, false, 0.765625f}, Case{M::BounceOut, false, 0.234375f}, Case{M::EaseInOut, true, 0.5f}}) {
        EXPECT_NEAR(ShaderEmissionTween::Ease(c.method, 0, c.steeper), 0, 1e-3f) << static_cast<int>(c.method);
        EXPECT_NEAR(ShaderEmissionTween::Ease(c.method, 1, c.steeper), 1, 1e-3f) << static_cast<int>(c.method);
        EXPECT_NEAR(ShaderEmissionTween::Ease(c.method, 0.5f, c.steeper), c.half, 1e-3f) << static_cast<int>(c.method);
    }
    // EaseInOut is 0.5 in the middle with or without the steeper flag, so only a point off the
    // middle tells them apart. At 0.25 the plain value is 0.25 - 1 / (2 * pi) = 0.0908; the
    // steeper one is about twice its square, 0.0165.
    EXPECT_NEAR(ShaderEmissionTween::Ease(M::EaseInOut, 0.25f, false), 0.0908451f, 1e-5f);
    EXPECT_NEAR(ShaderEmissionTween::Ease(M::EaseInOut, 0.25f, true), 0.0165049f, 1e-5f);
}

TEST_F(MaterialEffectsTest, TweenWithoutARendererDisablesItself) {
    auto tween = engine::GameObject::Create("bare")->AddComponent<ShaderEmissionTween>();
    scope.StepFrames(2);
    // The flag separates this case from a tween that disabled itself because it had finished.
    EXPECT_TRUE(tween->bError);
    EXPECT_FALSE(tween->enabled());
}

TEST_F(MaterialEffectsTest, MeshDeepSortsEveryRendererBelowAndAnswersTheLargestQueue) {
    auto child = engine::GameObject::Create("child");
    child->transform()->SetParent(object->transform());
    auto childRenderer = child->AddComponent<MeshRenderer>();
    auto front = std::make_shared<Material>("Front");
    front->SetRenderQueue(3100);
    // The largest queue sits in the second slot of a child's renderer, so the answer is right only
    // if the search covers children and all slots.
    childRenderer->SetSharedMaterials({engine::MakeRef(asset.get()), engine::MakeRef(front.get())});
    auto deep = object->AddComponent<MeshDeep>();
    deep->strLayer = "Effect";
    scope.Step();
    for (const auto& r : {renderer, childRenderer}) {
        EXPECT_EQ(r->sortingLayerName(), "Effect");
        EXPECT_EQ(r->sortingOrder(), 3000);
    }
    EXPECT_EQ(deep->GetCurrentRendererQueue(), 3100);
    // material() gives the child its own copy of the first slot. Raising that to 4000 must change
    // the answer while the shared asset keeps its default queue.
    childRenderer->material()->SetRenderQueue(4000);
    EXPECT_EQ(deep->GetCurrentRendererQueue(), 4000) << "the renderer's own copies count once made";
    EXPECT_EQ(asset->renderQueue(), Material::kDefaultRenderQueue);

    // Writing the field alone applies nothing. SetLayer pushes layer and order to the renderers
    // together, and only when the name differs from the current one.
    deep->sortingOrder = 12;
    deep->SetLayer("Effect");
    EXPECT_EQ(renderer->sortingOrder(), 3000) << "the same layer name applies nothing";
    deep->SetLayer("Top");
    EXPECT_EQ(childRenderer->sortingLayerName(), "Top");
    EXPECT_EQ(childRenderer->sortingOrder(), 12);

    auto empty = engine::GameObject::Create("empty")->AddComponent<MeshDeep>();
    scope.Step();
    EXPECT_EQ(empty->GetCurrentRendererQueue(), 0);
}

TEST_F(MaterialEffectsTest, FadeOutWaitsThenFallsToItsFloorAndStartsOverWhenEnabled) {
    auto fade = object->AddComponent<FadeOutForTime>();
    // Despite its name this is the value at which the fade stops, not a time.
    fade->m_EndTime = 40;
    auto Bump = [&] { return renderer->material()->GetFloat("_BumpAmt"); };
    scope.Step(0);
    scope.StepFrames(8, 0.25);  // the two seconds of delay
    EXPECT_FLOAT_EQ(Bump(), 100);
    scope.Step(0.25);  // 0.5 * 0.25 * 150 = 18.75
    EXPECT_FLOAT_EQ(Bump(), 81.25f);
    // Four more frames would take off 75 and leave 6.25, which is under the floor, so 40 is held.
    scope.StepFrames(4, 0.25);
    EXPECT_FLOAT_EQ(Bump(), 40) << "below a non-zero floor the floor itself holds";
    scope.Step(0.25);
    EXPECT_FLOAT_EQ(Bump(), 40);

    // Enabling again restores the start value at once and restarts the delay, which is why the
    // next frame still reads 100.
    fade->SetEnabled(false);
    fade->SetEnabled(true);
    EXPECT_FLOAT_EQ(Bump(), 100);
    scope.Step(0.25);
    EXPECT_FLOAT_EQ(Bump(), 100);
    EXPECT_EQ(asset->GetFloat("_BumpAmt"), 100);
}

TEST_F(MaterialEffectsTest, ScriptsDriveTheEffectsThroughTheirBindings) {
    luabind::State lua;
    luabind::RegisterEngineExports(lua);
    RegisterEffectsExports(lua);
    asset->SetTexture("_MainTex", {});
    engine::Time::SetFixedDeltaTime(0.02f);
    auto tween = object->AddComponent<ShaderEmissionTween>();
    auto move = object->AddComponent<UVMove>();
    auto deep = object->AddComponent<MeshDeep>();
    lua.Globals().RawSet("tween", tween);
    lua.Globals().RawSet("move", move);
    lua.Globals().RawSet("deep", deep);
    lua.DoString(R"(
        tween.mStyle = 0
        tween.duration = 2
        tween.to = 10
        move.xspeed = 1
        move.yspeed = -2
        deep.Layer = "Fx")");
    // The zero-length step counts as a frame for UVMove, which advances by the fixed step, but
    // adds nothing to the tween's clock. That makes five moves, and 1 s of the tween's 2 s.
    scope.Step(0);
    scope.StepFrames(4, 0.25);
    lua.DoString(R"(
        emission = tween.materials[1]:GetFloat("_EmissionTimeScale")
        queue = deep:GetCurrentRendererQueue()
        layer = deep.renderers[1].sortingLayerName)");
    EXPECT_FLOAT_EQ(lua.Globals().RawGet<float>("emission"), 5);
    EXPECT_EQ(lua.Globals().RawGet<int>("queue"), Material::kDefaultRenderQueue);
    EXPECT_EQ(lua.Globals().RawGet<std::string>("layer"), "Fx");
    // Five frames of one fixed step each, whatever the frame time.
    const engine::Vector2 offset = renderer->material()->mainTextureOffset();
    // x is 5 * 0.02 * 1 = 0.1 and y is 5 * 0.02 * -2 = -0.2.
    EXPECT_NEAR(offset.x, 0.1f, 1e-6f);
    EXPECT_NEAR(offset.y, -0.2f, 1e-6f);
}

}  // namespace
}  // namespace tideshell
