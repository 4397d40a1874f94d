#include <gtest/gtest.h>

#include "engine/EngineTestScope.h"
#include "engine/animation/AnimationClip.h"
#include "luabind/EngineExports.h"
#include "luabind/Luabind.h"

namespace luabind {
namespace {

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
    EXPECT_FLOAT_EQ(defaults.Get<float>(1), 60);
    EXPECT_TRUE(defaults.Get<bool>(2));
    auto seen = lua.Globals().RawGet<Table>("seen");
    EXPECT_EQ(seen.Get<std::string>(1), "Walk");
    EXPECT_FLOAT_EQ(seen.Get<float>(2), 0.8f);
    EXPECT_TRUE(seen.Get<bool>(3));
    EXPECT_EQ(walk->wrapMode(), engine::WrapMode::Once);
    EXPECT_FLOAT_EQ(walk->frameRate(), 12);
    EXPECT_FALSE(lua.Globals().RawGet<bool>("badRate"));
    EXPECT_FALSE(lua.Globals().RawGet<bool>("badLength"));
    EXPECT_FALSE(lua.Globals().RawGet<bool>("readOnly"));
}

}  // namespace
}  // namespace luabind
