/*
 * Runs Lua scripts against the registered engine exports and compares what the scripts saw with
 * the state of the C++ objects. Each test opens an engine scope, then a Lua state, registers the
 * exports, and shares objects with the script by setting them as globals. Scripts leave their
 * findings in Lua globals, which the expectations read back once the script has ended. Where a
 * result needs time or a frame to pass, the script is split in two and the scope is stepped
 * between the halves, so only globals carry over from one half to the next.
 */
#include <gtest/gtest.h>

#include "engine/Camera.h"
#include "engine/EngineTestScope.h"
#include "engine/GameObject.h"
#include "engine/Shader.h"
#include "engine/Template.h"
#include "engine/animation/AnimationClip.h"
#include "engine/animation/SimpleAnimation.h"
#include "engine/render/Light.h"
#include "luabind/EngineExports.h"
#include "luabind/Luabind.h"

namespace luabind {
namespace {

// The clip named walk stays held by the test while the script changes it, so writes from Lua are
// checked on the C++ object itself. The refusals are tried inside pcall, whose first result is
// false when the function raised.
TEST(AnimationBindingTest, ScriptsMakeAndReadClipsAndImpossibleValuesRaise) {
    engine::EngineTestScope scope;
    State lua;
    RegisterEngineExports(lua);
    auto walk = engine::AnimationClip::Create("Walk", 0.8f, 24, engine::WrapMode::PingPong);
    lua.Globals().RawSet("walk", walk);
    lua.DoString(R"(
        local Engine = Host.Engine
        local wave = Engine.AnimationClip.New("Wave", 2, 30, Engine.WrapMode.Loop)
        made = { wave.name, wave.length, wave.frameRate, wave.wrapMode == Engine.WrapMode.Loop }
        local plain = Engine.AnimationClip.New("Idle", 1)
        defaults = { plain.frameRate, plain.wrapMode == Engine.WrapMode.Default }
        seen = { walk.name, walk.length, walk.wrapMode == Engine.WrapMode.PingPong }
        walk.wrapMode = Engine.WrapMode.Once
        walk.frameRate = 12
        badRate = pcall(function() walk.frameRate = 0 end)
        badLength = pcall(function() Engine.AnimationClip.New("Back", -1) end)
        readOnly = pcall(function() walk.length = 3 end))");
    auto made = lua.Globals().RawGet<Table>("made");
    EXPECT_EQ(made.Get<std::string>(1), "Wave");
    EXPECT_FLOAT_EQ(made.Get<float>(2), 2);
    EXPECT_FLOAT_EQ(made.Get<float>(3), 30);
    EXPECT_TRUE(made.Get<bool>(4));
    auto defaults = lua.Globals().RawGet<Table>("defaults");
    // Idle was made with a name and a length only, so 60 and WrapMode.Default are what New fills
    // in for the two arguments left out.
    EXPECT_FLOAT_EQ(defaults.Get<float>(1), 60);
    EXPECT_TRUE(defaults.Get<bool>(2));
    auto seen = lua.Globals().RawGet<Table>("seen");
    EXPECT_EQ(seen.Get<std::string>(1), "Walk");
    // The length was given as a float, and 0.8 has no exact binary form, so it is read back as a
    // float and compared with 0.8f rather than with the double 0.8.
    EXPECT_FLOAT_EQ(seen.Get<float>(2), 0.8f);
    EXPECT_TRUE(seen.Get<bool>(3));
    EXPECT_EQ(walk->wrapMode(), engine::WrapMode::Once);
    // The script set 12 and then tried 0; still finding 12 here shows that the refused write left
    // the earlier rate in place.
    EXPECT_FLOAT_EQ(walk->frameRate(), 12);
    EXPECT_FALSE(lua.Globals().RawGet<bool>("badRate"));
    EXPECT_FALSE(lua.Globals().RawGet<bool>("badLength"));
    EXPECT_FALSE(lua.Globals().RawGet<bool>("readOnly"));
}

// Unknown state names are ordinary answers here: Play gives false and GetState gives nil, and
// neither raises, as the script runs on past both.
TEST(AnimationBindingTest, ScriptsPlayNamedStatesAndReadThem) {
    engine::EngineTestScope scope;
    State lua;
    RegisterEngineExports(lua);
    auto model = engine::GameObject::Create("Model");
    auto animation = model->AddComponent<engine::SimpleAnimation>();
    model->AddComponent<engine::SimpleAnimationProxy>();
    lua.Globals().RawSet("model", model);
    lua.DoString(R"(
        local Engine = Host.Engine
        local animation = model:GetComponent("Engine.SimpleAnimation")
        added = animation:AddState(Engine.AnimationClip.New("wave", 1), "wave")
        animation:AddState(Engine.AnimationClip.New("idle", 2, 30, Engine.WrapMode.Loop), "Default")
        count = animation:GetStateCount()
        unknown = animation:Play("dance")
        played = model:GetComponent("Engine.SimpleAnimationProxy"):Play("wave")
        state = animation:GetState("wave")
        missing = animation:GetState("dance") == nil
        length = state.length
        state.speed = 0.5
        playing = { animation:IsPlaying("wave"), animation.isPlaying }
    )");
    // Ten steps of 0.1 make one second. At speed 0.5 the state moves on by 0.5 seconds of a clip
    // one second long, which gives the normalized time of 0.5 expected below.
    scope.StepFrames(10, 0.1);
    // The variable state is a global and is still there for this second chunk. The local named
    // animation ended with the first chunk, so the component has to be fetched again.
    lua.DoString(R"(
        halfway = state.normalizedTime
        model:GetComponent("Engine.SimpleAnimation"):Stop("wave")
        stopped = not state.isPlaying
    )");
    EXPECT_TRUE(lua.Globals().RawGet<bool>("added"));
    EXPECT_EQ(lua.Globals().RawGet<int>("count"), 2);
    EXPECT_FALSE(lua.Globals().RawGet<bool>("unknown"));
    EXPECT_TRUE(lua.Globals().RawGet<bool>("played"));
    EXPECT_TRUE(lua.Globals().RawGet<bool>("missing"));
    EXPECT_FLOAT_EQ(lua.Globals().RawGet<float>("length"), 1);
    EXPECT_EQ(lua.Globals().RawGet<std::vector<bool>>("playing"), (std::vector<bool>{true, true}));
    // The time is a sum of steps of 0.1, which binary floating point cannot hold exactly, hence a
    // tolerance instead of an exact comparison.
    EXPECT_NEAR(lua.Globals().RawGet<float>("halfway"), 0.5f, 1e-3f);
    EXPECT_TRUE(lua.Globals().RawGet<bool>("stopped"));
    EXPECT_FALSE(animation->isPlaying());
}

// The list only records its commands in the first script. The values are read after a stepped
// frame, because a list attached to a camera event takes effect when that camera draws.
TEST(LightingBindingTest, ScriptsLightTheSceneAttachListsAndReadTheShaderGlobals) {
    engine::EngineTestScope scope;
    State lua;
    RegisterEngineExports(lua);
    auto camera = engine::GameObject::Create("Camera")->AddComponent<engine::Camera>();
    lua.Globals().RawSet("camera", camera);
    lua.DoString(R"(
        local Engine = Host.Engine
        local sun = Engine.GameObject("Sun")
        local light = sun:AddComponent("Engine.Light")
        light.type = Engine.LightType.Directional
        light.intensity = 2
        Engine.RenderSettings.ambientLight = Engine.Color(0.1, 0.2, 0.3, 1)
        sun.hideFlags = Engine.HideFlags.HideAndDontSave
        local list = Engine.CommandBuffer.New("Lighting")
        list:SetGlobalColor("_Sun", light.color)
        list:SetGlobalFloat("_Power", light.intensity)
        list:SetGlobalVector("_Up", Engine.Vector4(0, 1, 0, 0))
        camera:AddCommandBuffer(Engine.CameraEvent.AfterSkybox, list)
        attached = camera.commandBufferCount
        same = camera:GetCommandBuffers(Engine.CameraEvent.AfterSkybox)[1] == list
        recorded = list.commandCount
        bad = pcall(function() camera:AddCommandBuffer(Engine.CameraEvent.AfterSkybox, nil) end)
        Engine.Shader.SetGlobalFloat("_Direct", 4)
        local now = Engine.CommandBuffer.New()
        now:SetGlobalFloat("_Now", 1)
        Engine.Graphics.ExecuteCommandBuffer(now)
        hidden = sun.hideFlags == Engine.HideFlags.HideAndDontSave
    )");
    scope.Step();
    lua.DoString(R"(
        local Shader = Host.Engine.Shader
        power = Shader.GetGlobalFloat("_Power")
        sunColour = Shader.GetGlobalColor("_Sun")
        up = Shader.GetGlobalVector("_Up")
        direct = Shader.GetGlobalFloat("_Direct")
        now = Shader.HasGlobal("_Now")
        camera:RemoveCommandBuffers(Host.Engine.CameraEvent.AfterSkybox)
        left = camera.commandBufferCount
    )");
    EXPECT_EQ(lua.Globals().RawGet<int>("attached"), 1);
    EXPECT_TRUE(lua.Globals().RawGet<bool>("same"));
    // One command for each of the three SetGlobal calls; attaching the list to the camera added
    // none.
    EXPECT_EQ(lua.Globals().RawGet<int>("recorded"), 3);
    EXPECT_FALSE(lua.Globals().RawGet<bool>("bad"));
    EXPECT_TRUE(lua.Globals().RawGet<bool>("hidden"));
    EXPECT_FLOAT_EQ(lua.Globals().RawGet<float>("power"), 2);
    // The script passes on light.color without having set it, so white is the colour a new light
    // starts with.
    EXPECT_EQ(*lua.Globals().RawGet<engine::Color*>("sunColour"), engine::Color::white());
    EXPECT_EQ(*lua.Globals().RawGet<engine::Vector4*>("up"), engine::Vector4(0, 1, 0, 0));
    EXPECT_FLOAT_EQ(lua.Globals().RawGet<float>("direct"), 4);
    // This value came from a list handed straight to Graphics.ExecuteCommandBuffer, without being
    // attached to the camera.
    EXPECT_TRUE(lua.Globals().RawGet<bool>("now"));
    EXPECT_EQ(lua.Globals().RawGet<int>("left"), 0);
    EXPECT_EQ(engine::RenderSettings::ambientLight(), engine::Color(0.1f, 0.2f, 0.3f, 1));
}

}  // namespace
}  // namespace luabind
