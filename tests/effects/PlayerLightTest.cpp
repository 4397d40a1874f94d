/*
 * Checks the light control's colour arithmetic on its own, then the whole path from a light to the
 * shaders. The control sits under a camera and records its values into a command list held by the
 * owner in plcb; the camera runs that list during a frame, and only then do the global shader
 * values change. So the tests call UpdateLight, step, and read the globals in that order. The
 * control's first recording comes from its start in the first step.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "effects/PlayerLightCommandBuffer.h"
#include "effects/PlayerLightControl.h"
#include "engine/EngineTestScope.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/Shader.h"
#include "luabind/Luabind.h"
#include "shell/ShellExports.h"

namespace tideshell {
namespace {

using engine::Color;
using engine::Shader;
using engine::Vector3;
using engine::Vector4;

void ExpectColor(Color actual, Color expected, const std::string& what) {
    EXPECT_NEAR(actual.r, expected.r, 1e-5f) << what;
    EXPECT_NEAR(actual.g, expected.g, 1e-5f) << what;
    EXPECT_NEAR(actual.b, expected.b, 1e-5f) << what;
    EXPECT_NEAR(actual.a, expected.a, 1e-5f) << what;
}

// The direction faced by something turned to these angles, worked out apart from the control so
// that it can serve as the expected value.
Vector3 ForwardOf(Vector3 eulerDegrees) { return engine::Quaternion::Euler(eulerDegrees) * Vector3::forward(); }

TEST(AjustSaturationTest, GreysStayAndMinusOneGivesTheGreyOfTheLightnessAndZeroLeavesTheColour) {
    struct Case {
        Color in;
        float percent;
        Color expected;
    };
    const Color orange{0.9f, 0.5f, 0.1f, 0.4f};  // lightness 0.5, saturation 0.8
    const Color dark{0.3f, 0.1f, 0.2f, 1};       // lightness 0.2, saturation 0.5
    // With lightness L, a negative percent gives L + (c - L) * (1 + percent): orange red at -0.5
    // is 0.5 + 0.4 * 0.5 = 0.7. A positive one gives c + (c - L) * k with k = 1 / f - 1: orange
    // red at 0.5 is 0.9 + 0.4 * 0.25 = 1.0. A grey has c = L in each channel and cannot move.
    // Alpha passes through, hence the 0.4 on orange.
    for (const Case& c : {
             Case{{0.4f, 0.4f, 0.4f, 1}, 0.8f, {0.4f, 0.4f, 0.4f, 1}},
             Case{{0.4f, 0.4f, 0.4f, 1}, -1, {0.4f, 0.4f, 0.4f, 1}},
             Case{orange, -1, {0.5f, 0.5f, 0.5f, 0.4f}},
             Case{dark, -1, {0.2f, 0.2f, 0.2f, 1}},
             Case{orange, 0, orange},
             Case{dark, 0, dark},
             // Half way to grey.
             Case{orange, -0.5f, {0.7f, 0.5f, 0.3f, 0.4f}},
             // S + percent >= 1: f = S = 0.8, k = 0.25.
             Case{orange, 0.5f, {1.0f, 0.5f, 0.0f, 0.4f}},
             // S + percent < 1: f = 1 - 0.2, k = 0.25.
             Case{dark, 0.2f, {0.325f, 0.075f, 0.2f, 1}},
         }) {
        ExpectColor(PlayerLightControl::AjustSaturation(c.in, c.percent), c.expected,
                    "percent " + std::to_string(c.percent));
    }
}

// Above lightness 0.5 saturation is (max - min) / (2 - max - min). The first colour would give 1 /
// 0 and the second 2 / -2 = -1, so both have to be taken as 1 instead.
TEST(AjustSaturationTest, HdrColoursWhoseDivisorVanishesCountAsFullySaturated) {
    // max + min = 2 makes 2 - (max + min) zero; past 2 it turns negative.
    for (Color hdr : {Color{1.5f, 0.5f, 1.0f, 1}, Color{3.0f, 1.0f, 2.0f, 1}}) {
        const Color out = PlayerLightControl::AjustSaturation(hdr, 0.3f);
        for (float channel : {out.r, out.g, out.b}) EXPECT_TRUE(std::isfinite(channel));
        // Saturation 1: f = 1, k = 0, the colour is kept.
        ExpectColor(out, hdr, "hdr");
    }
}

TEST(ConvertRGBToHSVTest, HueSaturationValueAndAlpha) {
    struct Case {
        Color in;
        Vector4 expected;
    };
    for (const Case& c : {Case{{1, 0, 0, 1}, {0, 1, 1, 1}}, Case{{0, 0.5f, 0, 0.5f}, {1.0f / 3, 1, 0.5f, 0.5f}},
                          Case{{0, 0, 1, 1}, {2.0f / 3, 1, 1, 1}}, Case{{1, 0, 0.5f, 1}, {11.0f / 12, 1, 1, 1}},
                          Case{{0.3f, 0.3f, 0.3f, 1}, {0, 0, 0.3f, 1}}}) {
        const Vector4 hsv = PlayerLightControl::ConvertRGBToHSV(c.in);
        EXPECT_NEAR(hsv.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(hsv.y, c.expected.y, 1e-5f);
        EXPECT_NEAR(hsv.z, c.expected.z, 1e-5f);
        EXPECT_NEAR(hsv.w, c.expected.w, 1e-5f);
    }
}

class PlayerLightTest : public testing::Test {
protected:
    PlayerLightTest() {
        sun->type = engine::LightType::Directional;
        // The same hues as in the saturation cases: the sun is the orange of lightness 0.5 and the
        // ambient light the dark colour of lightness 0.2.
        sun->color = {0.9f, 0.5f, 0.1f, 1};
        sun->transform()->SetEulerAngles({30, 45, 0});
        engine::RenderSettings::SetAmbientLight({0.3f, 0.1f, 0.2f, 1});
        camera->SetTag("MainCamera");
    }
    // Must come before sun and camera, whose initialisers already create game objects; members are
    // initialised in the order they are declared.
    engine::EngineTestScope scope;
    engine::Ref<engine::Light> sun = engine::GameObject::Create("Sun")->AddComponent<engine::Light>();
    engine::Ref<engine::GameObject> camera = [] {
        auto object = engine::GameObject::Create("WorldCamera");
        object->AddComponent<engine::Camera>();
        return object;
    }();
    // The control as the lobby carries it: a child of the camera.
    engine::Ref<PlayerLightControl> MakeControl() {
        auto object = engine::GameObject::Create("CharacterLight", camera->transform());
        // Adding the component already finds the camera and sets up plcb. The sun is assigned
        // afterwards, in time for the first recording, which waits for the first step.
        auto control = object->AddComponent<PlayerLightControl>();
        control->sunLight = sun;
        return control;
    }
};

TEST_F(PlayerLightTest, OneUpdateRecordsTheNineValuesThatTheCameraHandsToTheShaders) {
    auto control = MakeControl();
    control->color = {1, 0.5f, 0.25f, 1};
    control->intensity = 0.8f;
    auto reflection = engine::Texture2D::CreateFromPixels("reflection", 4, 4);
    control->reflectionCubMap2D = engine::MakeRef(reflection.get());
    ASSERT_TRUE(control->plcb);
    auto list = control->plcb->commandBuffer;
    ASSERT_TRUE(list);
    EXPECT_EQ(list->name, "PlayerLight");
    // The list is attached to the camera once, before any value has been recorded into it.
    ASSERT_EQ(camera->GetComponent<engine::Camera>()->GetCommandBuffers(engine::CameraEvent::AfterSkybox).size(), 1u);
    EXPECT_FALSE(Shader::HasGlobal("_mLightColor")) << "nothing before the first frame";

    scope.Step(1.0 / 30);  // Start records; the camera runs the list
    // One command for each of the nine globals read below.
    EXPECT_EQ(list->commandCount(), 9);
    ExpectColor(Shader::GetGlobalColor("_mLightColor"), PlayerLightControl::AjustSaturation(sun->color, 0.15f), "light");
    ExpectColor(control->playerLightColor, Shader::GetGlobalColor("_mLightColor"), "stored light");
    ExpectColor(Shader::GetGlobalColor("_mAmbientLightColor"),
                PlayerLightControl::AjustSaturation({0.3f, 0.1f, 0.2f, 1}, 0.6f), "ambient");
    // Intensity multiplies all four channels, alpha included: 0.8 * {1, 0.5, 0.25, 1}.
    ExpectColor(Shader::GetGlobalColor("_WorldSpaceLightColorForCharacter"), {0.8f, 0.4f, 0.2f, 0.8f}, "character");
    // The main direction is the sun's with its yaw turned by -0.4 degrees, and it is stored
    // negated with w = 0. The secondary one is turned by +0.55 degrees and stored as it is.
    const Vector3 main = ForwardOf(Vector3(30, 45, 0) + Vector3(0, -0.4f, 0));
    const Vector4 mainAdjust = Shader::GetGlobalVector("_MainLightAdjust");
    EXPECT_NEAR(mainAdjust.x, -main.x, 1e-5f);
    EXPECT_NEAR(mainAdjust.y, -main.y, 1e-5f);
    EXPECT_NEAR(mainAdjust.z, -main.z, 1e-5f);
    EXPECT_EQ(mainAdjust.w, 0);
    const Vector3 secondary = ForwardOf(Vector3(30, 45, 0) + Vector3(0, 0.55f, 0));
    const Vector4 secAdjust = Shader::GetGlobalVector("_SecLightAdjust");
    EXPECT_NEAR(secAdjust.x, secondary.x, 1e-5f);
    EXPECT_NEAR(secAdjust.y, secondary.y, 1e-5f);
    EXPECT_NEAR(secAdjust.z, secondary.z, 1e-5f);
    EXPECT_EQ(Shader::GetGlobalTexture("_SelfReflectionCubeMap2D"), control->reflectionCubMap2D);
    // No diffuse map was assigned, yet the global must exist and hold an empty texture: the
    // command is recorded either way, which keeps the count at nine.
    EXPECT_TRUE(Shader::HasGlobal("_DiffuseMapTex"));
    EXPECT_FALSE(Shader::GetGlobalTexture("_DiffuseMapTex"));
    EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_SelfUpperHemisphereSG"), 0.5f);
    EXPECT_EQ(Shader::GetGlobalVector("_EnvironmentReflectionCubeMap_HDR"), Vector4(1, 1, 1, 1));
}

TEST_F(PlayerLightTest, TheDirectionCarriersAreHiddenNeverSavedAndGoWithTheControl) {
    auto control = MakeControl();
    scope.Step(1.0 / 30);
    ASSERT_TRUE(control->newLight);
    ASSERT_TRUE(control->newSecLight);
    EXPECT_EQ(control->newLight->hideFlags(), engine::HideFlags::HideAndDontSave);
    // The carriers are real objects in use by the control but must not show up among the scene's
    // roots.
    const auto roots = engine::SceneManager::GetActiveScene().GetRootGameObjects();
    for (const auto& root : roots) {
        EXPECT_NE(root, control->newLight);
        EXPECT_NE(root, control->newSecLight);
    }
    // Kept apart from the control, which is gone by the time the carrier's own destruction is
    // checked.
    auto light = control->newLight;
    engine::Destroy(control->gameObject());
    scope.Step(1.0 / 30);
    EXPECT_TRUE(light.IsDestroyed());
}

TEST_F(PlayerLightTest, WithoutACameraParentNothingIsRecorded) {
    auto object = engine::GameObject::Create("Loose");
    auto control = object->AddComponent<PlayerLightControl>();
    control->sunLight = sun;
    scope.Step(1.0 / 30);
    // Called by hand as well, since a direct call must also do nothing when there is no camera
    // above the control.
    control->UpdateLight();
    EXPECT_FALSE(control->plcb);
    EXPECT_FALSE(control->newLight);
    EXPECT_FALSE(Shader::HasGlobal("_mLightColor"));
}

TEST_F(PlayerLightTest, SingleModelModeHoldsTheMainLightWhileTheSecondaryFollowsTheSun) {
    auto control = MakeControl();
    scope.Step(1.0 / 30);
    control->SetOpenNpcModel(true, {0, 0, 1}, 10, 20);
    // Looking along -forward (yaw 180), then (10, 180 + 20, 0).
    const Vector3 held = ForwardOf({10, 200, 0});
    // The sun turns after the mode is on, so a main light that still followed it would show up at
    // once.
    sun->transform()->SetEulerAngles({60, 0, 0});
    control->UpdateLight();
    scope.Step(1.0 / 30);
    // A second round shows that the held direction survives repeated updates and is not only kept
    // for the first one.
    for (int i = 0; i < 2; ++i) {
        const Vector4 main = Shader::GetGlobalVector("_MainLightAdjust");
        EXPECT_NEAR(main.x, -held.x, 1e-4f);
        EXPECT_NEAR(main.y, -held.y, 1e-4f);
        EXPECT_NEAR(main.z, -held.z, 1e-4f);
        const Vector3 secondary = ForwardOf({60, 0.55f, 0});
        EXPECT_NEAR(Shader::GetGlobalVector("_SecLightAdjust").y, secondary.y, 1e-4f);
        control->UpdateLight();
        scope.Step(1.0 / 30);
    }
    control->SetOpenNpcModel(false, {}, 0, 0);
    control->UpdateLight();
    scope.Step(1.0 / 30);
    // The y of a forward vector is -sin(pitch): -0.866 for the sun's 60 degrees against -0.174 for
    // the held 10, so comparing y is enough to see that the main light follows the sun again.
    const Vector3 follows = ForwardOf({60, -0.4f, 0});
    EXPECT_NEAR(Shader::GetGlobalVector("_MainLightAdjust").y, -follows.y, 1e-4f);
}

TEST_F(PlayerLightTest, TheOwnerCleansUpAndAnUnattachedListStillRunsBeforeItsCamera) {
    auto control = MakeControl();
    auto owner = control->plcb;
    auto worldCamera = camera->GetComponent<engine::Camera>();
    // Disabling the owner drops its list and detaches it from the camera, so no stale commands are
    // left behind.
    owner->SetEnabled(false);
    EXPECT_FALSE(owner->commandBuffer);
    EXPECT_EQ(worldCamera->commandBufferCount(), 0);

    // Re-enabled by a new control; an owner given a list keeps it unattached.
    owner->commandBuffer = std::make_shared<engine::CommandBuffer>("TmpPlayerLight");
    // A second control under the same camera reuses the existing owner and enables it, rather than
    // adding another.
    auto second = MakeControl();
    EXPECT_EQ(second->plcb, owner);
    EXPECT_TRUE(owner->enabled());
    EXPECT_EQ(owner->commandBuffer->name, "TmpPlayerLight");
    EXPECT_EQ(worldCamera->commandBufferCount(), 0);
    // The first step of this test, with nothing attached to the camera, so the value must come
    // from the owner running its list itself.
    scope.Step(1.0 / 30);
    EXPECT_TRUE(Shader::HasGlobal("_mLightColor")) << "run before the camera renders";
}

TEST_F(PlayerLightTest, ScriptsRaiseTheLightAndReadTheShaderValues) {
    luabind::State lua;
    RegisterAllExports(lua);
    auto control = MakeControl();
    lua.Globals().RawSet("control", control);
    lua.Globals().RawSet("sun", sun);
    // UpdateLight only records, so the globals are read in a second chunk after the step. The
    // static colour helpers are called on the instance with a colon here.
    lua.DoString(R"(
        local Engine = Host.Engine
        grey = control:AjustSaturation(Engine.Color(0.9, 0.5, 0.1, 1), -1)
        control.intensity = 0.5
        sun.color = Engine.Color(0.4, 0.4, 0.4, 1)
        control:UpdateLight()
        control:SetOpenNpcModel(true, Engine.Vector3(0, 0, 1), 0, 0)
        hsv = control:ConvertRGBToHSV(Engine.Color(0, 0, 1, 1))
        owner = control.plcb
        name = owner.commandBuffer.name
    )");
    scope.Step(1.0 / 30);
    lua.DoString(R"(
        character = Host.Engine.Shader.GetGlobalColor("_WorldSpaceLightColorForCharacter")
        light = Host.Engine.Shader.GetGlobalColor("_mLightColor")
        control.plcb:Cleanup()
        cleaned = control.plcb.commandBuffer == nil
    )");
    // Copied out of the value that Lua holds, so the check does not depend on how long Lua keeps
    // it.
    auto grey = *lua.Globals().RawGet<Color*>("grey");
    ExpectColor(grey, {0.5f, 0.5f, 0.5f, 1}, "grey from Lua");
    EXPECT_NEAR(lua.Globals().RawGet<Vector4*>("hsv")->x, 2.0f / 3, 1e-5f);
    EXPECT_EQ(lua.Globals().RawGet<std::string>("name"), "PlayerLight");
    // The control's colour was left at its default, white, so an intensity of 0.5 gives 0.5 in all
    // four channels.
    ExpectColor(*lua.Globals().RawGet<Color*>("character"), {0.5f, 0.5f, 0.5f, 0.5f}, "character from Lua");
    ExpectColor(*lua.Globals().RawGet<Color*>("light"), {0.4f, 0.4f, 0.4f, 1}, "a grey sun stays grey");
    EXPECT_TRUE(lua.Globals().RawGet<bool>("cleaned"));
    EXPECT_TRUE(control->mbOpenNpcMode);
}

}  // namespace
}  // namespace tideshell
