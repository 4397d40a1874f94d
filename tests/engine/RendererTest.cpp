/*
 * Checks that a mesh refuses inconsistent data, and that renderers and mesh filters work on
 * private copies of shared assets. The copy is made on first access through material() or mesh(),
 * and later accesses return the same one. Edits to it must therefore persist on that component
 * without reaching the asset or other users.
 */
#include "engine/render/Renderer.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/EngineTestScope.h"
#include "engine/GameObject.h"
#include "engine/render/Mesh.h"

namespace engine {
namespace {

TEST(MeshTest, TrianglesMustNameExistingVerticesAndPerVertexDataMustMatch) {
    auto mesh = Mesh::Create();
    mesh->SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    // Four vertices allow indices 0 to 3; these two triangles share the edge between 1 and 2.
    mesh->SetTriangles({0, 1, 2, 2, 1, 3});
    EXPECT_EQ(mesh->triangles().size(), 6u);

    struct Case {
        std::vector<int> triangles;
        const char* message;
    };
    for (const Case& c : {Case{{0, 1, 4}, "triangle index 4 at position 2 is out of bounds for 4 vertices"},
                          Case{{0, -1, 2}, "triangle index -1 at position 1 is out of bounds"},
                          Case{{0, 1}, "not a multiple of 3"}}) {
        try {
            mesh->SetTriangles(c.triangles);
            // Reached only when SetTriangles does not throw. It records a failure and lets the
            // remaining cases run.
            ADD_FAILURE() << "accepted " << c.message;
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_EQ(mesh->triangles(), (std::vector<int>{0, 1, 2, 2, 1, 3})) << "a refused change leaves the mesh";
    }

    // Shrinking the vertices under the triangles, or mismatched colours, is refused too.
    EXPECT_THROW(mesh->SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), std::invalid_argument);
    // Dropping to three vertices would leave index 3 of the second triangle pointing at nothing,
    // so all four must still be there.
    EXPECT_EQ(mesh->vertexCount(), 4);
    EXPECT_THROW(mesh->SetColors({Color{1, 1, 1, 1}}), std::invalid_argument);
    mesh->SetUv({{0, 0}, {1, 0}, {0, 1}, {1, 1}});
    mesh->Clear();
    EXPECT_EQ(mesh->vertexCount(), 0);
    EXPECT_TRUE(mesh->uv().empty());
}

TEST(RendererTest, MaterialsAreTheRenderersOwnCopiesMadeOnFirstAccess) {
    EngineTestScope scope;
    auto asset = std::make_shared<Material>("Glow");
    asset->SetFloat("_Speed", 1);
    auto renderer = GameObject::Create("model")->AddComponent<MeshRenderer>();
    auto other = GameObject::Create("other")->AddComponent<MeshRenderer>();
    renderer->SetSharedMaterial(MakeRef(asset.get()));
    other->SetSharedMaterial(MakeRef(asset.get()));
    EXPECT_FALSE(renderer->HasMaterialInstances());

    const Ref<Material> own = renderer->material();
    ASSERT_TRUE(own);
    EXPECT_NE(own, renderer->sharedMaterial());
    EXPECT_EQ(own, renderer->materials().front()) << "the copy is made once";
    // The write goes to this renderer's copy: the asset keeps 1, and so does the copy the other
    // renderer makes from it.
    own->SetFloat("_Speed", 5);
    EXPECT_EQ(asset->GetFloat("_Speed"), 1);
    EXPECT_EQ(other->material()->GetFloat("_Speed"), 1);

    // New shared materials drop the copies.
    renderer->SetSharedMaterials({MakeRef(asset.get())});
    // Either state of the reference will do; what matters is that the old copy is gone.
    EXPECT_TRUE(own.IsDestroyed() || own.IsNull());
    // The fresh copy comes from the asset, so it reads 1 and not the 5 written to the dropped one.
    EXPECT_EQ(renderer->material()->GetFloat("_Speed"), 1);
    EXPECT_EQ(renderer->sortingLayerName(), "Default");
}

TEST(RendererTest, MeshFilterCopiesItsSharedMeshOnFirstUse) {
    EngineTestScope scope;
    auto asset = Mesh::Create("Quad");
    asset->SetVertices({{0, 0, 0}});
    auto filter = GameObject::Create("model")->AddComponent<MeshFilter>();
    // With no shared mesh set, mesh() still returns a mesh, one without vertices.
    EXPECT_EQ(filter->mesh()->vertexCount(), 0);
    filter->SetSharedMesh(MakeRef(asset.get()));
    // The two vertices go into the filter's copy. The next call to mesh() must find them there,
    // while the asset keeps its single vertex.
    filter->mesh()->SetVertices({{1, 1, 1}, {2, 2, 2}});
    EXPECT_EQ(filter->mesh()->vertexCount(), 2);
    EXPECT_EQ(asset->vertexCount(), 1);
}

}  // namespace
}  // namespace engine
