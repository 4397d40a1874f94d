/*
 * Checks the grey switch and the atlas layout of a material, first from C++ and then through the
 * Lua bindings. Both live in the material itself, grey as the float _Gray and the layout as a
 * shader keyword. The steps share one material, so each starts from the state the last one left.
 */
#include "effects/MaterialExtension.h"

#include <gtest/gtest.h>

#include "engine/EngineTestScope.h"
#include "engine/Shader.h"
#include "luabind/Luabind.h"
#include "shell/ShellExports.h"

namespace tideshell {
namespace {

TEST(MaterialExtensionTest, GreyAndOneAtlasLayoutAtATime) {
    engine::EngineTestScope scope;
    auto owned = engine::Material::Create(engine::Shader::Find("Shaders/UI/UI-Default"));
    const engine::Ref<engine::Material> mat(owned.get());
    EXPECT_FALSE(MaterialExtension::IsGray(mat));
    MaterialExtension::SetGray(mat, true);
    EXPECT_TRUE(MaterialExtension::IsGray(mat));
    EXPECT_FLOAT_EQ(mat->GetFloat("_Gray"), 1.0f);
    MaterialExtension::SetGray(mat, false);
    EXPECT_FALSE(MaterialExtension::IsGray(mat));
    EXPECT_FLOAT_EQ(mat->GetFloat("_Gray"), 0.0f);

    MaterialExtension::SetAtlasLayout(mat, 1);
    MaterialExtension::SetAtlasLayout(mat, 2);
    EXPECT_FALSE(mat->IsKeywordEnabled("_SPLITALPHA"));
    EXPECT_TRUE(mat->IsKeywordEnabled("_HORIZONTAL"));
    // A number that names no layout leaves the current keyword on.
    MaterialExtension::SetAtlasLayout(mat, 7);
    EXPECT_TRUE(mat->IsKeywordEnabled("_HORIZONTAL"));
    // An empty reference is accepted: it reads as not grey, and setting it does nothing.
    EXPECT_FALSE(MaterialExtension::IsGray({}));
    MaterialExtension::SetGray({}, true);

    luabind::State lua;
    RegisterAllExports(lua);
    lua.Globals().RawSet("mat", mat);
    // _HORIZONTAL is still on here, so layout 3 has to clear it as well as set _VERTICAL.
    lua.DoString(R"(
        local ext = Host.Launch.MaterialExtension
        ext.SetAtlasLayout(mat, 3)
        ext.SetGray(mat, true)
        grey = ext.IsGray(mat)
    )");
    EXPECT_TRUE(lua.Globals().RawGet<bool>("grey"));
    EXPECT_TRUE(mat->IsKeywordEnabled("_VERTICAL"));
    EXPECT_FALSE(mat->IsKeywordEnabled("_HORIZONTAL"));
}

}  // namespace
}  // namespace tideshell
