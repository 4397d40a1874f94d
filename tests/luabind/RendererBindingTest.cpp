/*
 * Runs one Lua script against a live mesh renderer and mesh, to check that what the script writes
 * reaches the C++ objects and that a bad triangle index comes back as an error the script can
 * catch.
 */
#include <gtest/gtest.h>

#include "engine/EngineTestScope.h"
#include "engine/GameObject.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "luabind/EngineExports.h"
#include "luabind/Luabind.h"

namespace luabind {
namespace {

TEST(RendererBindingTest, ScriptsBuildMeshesAndABadTriangleIndexRaisesAClearError) {
    engine::EngineTestScope scope;
    State lua;
    RegisterEngineExports(lua);
    auto renderer = engine::GameObject::Create("model")->AddComponent<engine::MeshRenderer>();
    auto material = std::make_shared<engine::Material>("Water");
    renderer->SetSharedMaterial(engine::MakeRef(material.get()));
    auto mesh = engine::Mesh::Create();
    mesh->SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    lua.Globals().RawSet("renderer", renderer);
    lua.Globals().RawSet("mesh", engine::MakeRef(mesh.get()));
    // The pcall keeps the failing assignment from ending the chunk, so the renderer lines after it
    // still run. Index 3 is one past the last of three vertices and stands at position 2, counted
    // from zero.
    lua.DoString(R"(
        mesh.triangles = { 0, 1, 2 }
        count = #mesh.triangles
        ok, err = pcall(function() mesh.triangles = { 0, 1, 3 } end)
        renderer.sortingLayerName = "UI"
        renderer.sortingOrder = 7
        renderer.material:SetFloat("_Gloss", 2)
        own = renderer.material:GetFloat("_Gloss")
        shared = renderer.sharedMaterial:GetFloat("_Gloss"))");
    EXPECT_EQ(lua.Globals().RawGet<int>("count"), 3);
    EXPECT_FALSE(lua.Globals().RawGet<bool>("ok"));
    EXPECT_NE(lua.Globals().RawGet<std::string>("err").find("triangle index 3 at position 2 is out of bounds for 3 vertices"),
              std::string::npos)
        << lua.Globals().RawGet<std::string>("err");
    EXPECT_EQ(renderer->sortingLayerName(), "UI");
    EXPECT_EQ(renderer->sortingOrder(), 7);
    EXPECT_FLOAT_EQ(lua.Globals().RawGet<float>("own"), 2);
    // The script wrote 2 through material; 0 here shows that the write went to the renderer's own
    // copy and left the shared material alone.
    EXPECT_FLOAT_EQ(lua.Globals().RawGet<float>("shared"), 0);
}

}  // namespace
}  // namespace luabind
