/*
 * Checks how UI meshes are stored, coloured, rebuilt and textured. The vertex buffer and the
 * colour helpers are tested alone first. A fixture with one raw image then follows the path from a
 * changed property through the next frame's rebuild and the mesh effects into the vertex buffer. A
 * rebuild counter on the image and a run counter on the effect show whether work was done or
 * skipped.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/EngineTestScope.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/ui/Controls.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/MeshEffect.h"
#include "engine/ui/VertexHelper.h"

namespace engine {
namespace {

// Moves every vertex up by one and counts its runs.
class LiftEffect : public BaseMeshEffect {
    ENGINE_COMPONENT(LiftEffect, BaseMeshEffect)
public:
    LiftEffect() = default;
    int runs = 0;
    void ModifyMesh(VertexHelper& vh) override {
        // The counter lets a test tell a rebuild that ran the effect from one that left it out.
        ++runs;
        for (int i = 0; i < vh.currentVertCount(); ++i) {
            // The vertex is a local copy, so the change reaches the mesh only through SetUIVertex.
            UIVertex v = vh.GetUIVertex(i);
            v.position.y += 1;
            vh.SetUIVertex(v, i);
        }
    }
};

TEST(VertexHelperTest, AddsReadsBackClearsAndRefusesTrianglesPastItsVertices) {
    VertexHelper vh;
    vh.AddVert({0, 0, 0}, {255, 0, 0, 255}, {0, 0});
    vh.AddVert(UIVertex{{1, 0, 0}, {0, 255, 0, 255}, {1, 0}});
    vh.AddVert({0, 1, 0}, {0, 0, 255, 255}, {0, 1});
    vh.AddTriangle(0, 1, 2);
    EXPECT_EQ(vh.currentVertCount(), 3);
    EXPECT_EQ(vh.currentIndexCount(), 3);
    EXPECT_EQ(vh.GetUIVertex(1).color, (Color32{0, 255, 0, 255}));
    // Three vertices allow indices 0 to 2. One triangle goes one past the end and the other below
    // zero, and both must leave the index count alone.
    for (const auto& triangle : {std::array{0, 1, 3}, std::array{-1, 0, 1}}) {
        EXPECT_THROW(vh.AddTriangle(triangle[0], triangle[1], triangle[2]), std::invalid_argument);
        EXPECT_EQ(vh.currentIndexCount(), 3) << "a refused triangle adds nothing";
    }
    EXPECT_THROW(vh.GetUIVertex(3), std::out_of_range);
    vh.Clear();
    EXPECT_EQ(vh.currentVertCount(), 0);
    EXPECT_EQ(vh.currentIndexCount(), 0);
}

TEST(VertexHelperTest, ColoursConvertAndBlendByChannel) {
    // Channels scale by 255 and round: 0.5 * 255 = 127.5 becomes 128.
    EXPECT_EQ(ToColor32(Color{1, 0.5f, 0, 1}), (Color32{255, 128, 0, 255}));
    EXPECT_EQ(ToColor32(Color{2, -1, 0, 0.5f}), (Color32{255, 0, 0, 128})) << "HDR and negative channels are limited";
    EXPECT_EQ(LerpColor32({0, 0, 0, 255}, {255, 255, 255, 255}, 0.5f), (Color32{128, 128, 128, 255}));
    // A factor of 2 is limited to 1, so the result is the second colour and not an extrapolated
    // one.
    EXPECT_EQ(LerpColor32({0, 0, 0, 255}, {200, 100, 50, 255}, 2), (Color32{200, 100, 50, 255}));
}

class GraphicMeshTest : public ::testing::Test {
protected:
    // The scope is declared before the references, so it is already constructed when this body
    // creates objects and is destroyed after them.
    GraphicMeshTest() {
        image = GameObject::CreateUI("image")->AddComponent<RawImage>();
        rect = image->transform().As<RectTransform>();
        // The rectangle is centred on its origin, which puts the corners at x = -100 and 100 and y
        // = -50 and 50.
        rect->SetSizeDelta({200, 100});
    }
    EngineTestScope scope;
    Ref<RawImage> image;
    Ref<RectTransform> rect;
};

TEST_F(GraphicMeshTest, TheFrameRebuildsDirtyGraphicsOnceAndRunsTheirEnabledEffects) {
    auto lift = image->gameObject()->AddComponent<LiftEffect>();
    image->SetColor({1, 0, 0, 1});
    // Adding the effect and setting the colour both come before this frame, yet they cost one
    // rebuild together.
    scope.Step();
    ASSERT_EQ(image->rebuildCount(), 1);
    const auto& vh = image->vertexBuffer();
    ASSERT_EQ(vh.currentVertCount(), 4);
    // Two triangles share the diagonal between vertices 0 and 2, so four vertices are enough for
    // the quad.
    EXPECT_EQ(vh.indices(), (std::vector<int>{0, 1, 2, 2, 3, 0}));
    // The lift adds 1 to y: the lower corner goes from -50 to -49 and the upper one from 50 to 51.
    EXPECT_EQ(vh.GetUIVertex(0).position, (Vector3{-100, -49, 0})) << "the quad over the rectangle, lifted by the effect";
    EXPECT_EQ(vh.GetUIVertex(2).position, (Vector3{100, 51, 0}));
    EXPECT_EQ(vh.GetUIVertex(2).color, (Color32{255, 0, 0, 255}));
    EXPECT_EQ(vh.GetUIVertex(2).uv0, (Vector2{1, 1}));

    scope.Step();
    EXPECT_EQ(image->rebuildCount(), 1) << "nothing changed, nothing rebuilt";

    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    // The changes build on each other, and each is followed by a single frame, taking the rebuild
    // count from 1 to 5.
    for (const Change& change : {Change{"colour", [&] { image->SetColor({0, 1, 0, 1}); }},
                                 Change{"size", [&] { rect->SetSizeDelta({50, 50}); }},
                                 Change{"uv rectangle", [&] { image->SetUvRect({0, 0, 0.5f, 0.5f}); }},
                                 Change{"effect off", [&] { lift->SetEnabled(false); }}}) {
        const int before = image->rebuildCount();
        change.apply();
        scope.Step();
        EXPECT_EQ(image->rebuildCount(), before + 1) << change.what;
    }
    // One run came from the first build and three from the colour, size and uv changes. The fourth
    // change switched the effect off before its rebuild.
    EXPECT_EQ(lift->runs, 4) << "a disabled effect does not run";
    // A 50 by 50 rectangle has its corner at 25, now without the lift.
    EXPECT_EQ(image->vertexBuffer().GetUIVertex(2).position, (Vector3{25, 25, 0}));
    EXPECT_EQ(image->vertexBuffer().GetUIVertex(2).uv0, (Vector2{0.5f, 0.5f}));

    image->gameObject()->SetActive(false);
    image->SetColor({0, 0, 1, 1});
    scope.Step();
    EXPECT_EQ(image->rebuildCount(), 5) << "an inactive graphic waits";
    // The colour set while inactive is still pending, so activation leads to the sixth rebuild.
    image->gameObject()->SetActive(true);
    scope.Step();
    EXPECT_EQ(image->rebuildCount(), 6);
}

TEST_F(GraphicMeshTest, RawImagesDrawTheirTextureElseTheMaterialsElseWhite) {
    const auto white = Texture2D::whiteTexture();
    ASSERT_TRUE(white);
    EXPECT_EQ(white->width(), 4);
    EXPECT_EQ(white->GetPixels32().front(), (Color32{255, 255, 255, 255}));
    EXPECT_EQ(image->mainTexture(), white);

    auto picture = Texture2D::CreateFromPixels("picture", 8, 8);
    auto material = Material::Copy(*Graphic::defaultMaterial());
    // The material gets a reference, while the local pointer remains the owner and must outlive
    // the checks below.
    material->SetTexture(Material::kMainTexture, MakeRef(picture.get()));
    image->SetMaterial(MakeRef(material.get()));
    EXPECT_EQ(image->mainTexture().Get(), picture.get());

    auto own = Texture2D::CreateFromPixels("own", 2, 2);
    image->SetTexture(MakeRef(own.get()));
    EXPECT_EQ(image->mainTexture().Get(), own.get());
    // Dropping the owner empties the image's reference. The lookup then falls through to the
    // material's texture, not straight to white.
    own.reset();
    EXPECT_EQ(image->mainTexture().Get(), picture.get()) << "a texture whose owner let it go is not drawn";
}

}  // namespace
}  // namespace engine
