/*
 * Tests two UI graphic effects: a vertical colour gradient written into a mesh, and a raw image
 * that can be greyed and can give up its texture. The gradient is first run directly on a
 * hand-made vertex list, then through the rebuild of a real graphic. The image tests follow its
 * vertex count, its material and the results of Discrete and Reconstruct. Both effects are also
 * driven from Lua, with results read back as script globals, so the exported names are covered
 * along with the behaviour.
 */
#include <gtest/gtest.h>

#include <vector>

#include "effects/CRawImage.h"
#include "effects/MaterialExtension.h"
#include "effects/MyGradient.h"
#include "engine/EngineTestScope.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/bundle/ImageAssets.h"
#include "luabind/Luabind.h"
#include "shell/ShellExports.h"

namespace tideshell {
namespace {

using engine::Color32;
using engine::GameObject;
using engine::Ref;

constexpr Color32 kBlack{0, 0, 0, 255}, kWhite{255, 255, 255, 255};

// Keeps the vertices' order, so expected colours can be listed in the order the vertices were
// added.
std::vector<Color32> Colours(const engine::VertexHelper& vh) {
    std::vector<Color32> colours;
    for (const auto& v : vh.vertices()) colours.push_back(v.color);
    return colours;
}

// The gradient scales each vertex between the lowest and highest y of the mesh, whatever the
// order. For -30, 10, -10 the range is 40 and -10 lies 20 above the bottom, so it gets half of
// 255, rounded to 128. A flat mesh has no range and takes the bottom colour throughout.
TEST(MyGradientTest, ColoursFollowTheHeightAndAFlatMeshIsFlat) {
    engine::EngineTestScope scope;
    auto gradient = GameObject::Create("label")->AddComponent<MyGradient>();
    struct Case {
        std::vector<float> heights;
        std::vector<Color32> colours;
    };
    for (const Case& c : {Case{{0, 5, 10}, {kBlack, {128, 128, 128, 255}, kWhite}},
                          Case{{-30, 10, -10}, {kBlack, kWhite, {128, 128, 128, 255}}},
                          Case{{7, 7, 7}, {kBlack, kBlack, kBlack}}}) {
        engine::VertexHelper vh;
        // The odd starting colour, alpha included, shows that the gradient replaces vertex colours
        // and does not blend with them.
        for (float y : c.heights) vh.AddVert({0, y, 0}, {9, 9, 9, 9}, {});
        gradient->ModifyMesh(vh);
        EXPECT_EQ(Colours(vh), c.colours) << "first height " << c.heights.front();
    }
}

TEST(MyGradientTest, RunsOnTheGraphicsRebuildAndFromLua) {
    engine::EngineTestScope scope;
    auto object = GameObject::CreateUI("banner");
    object->transform().As<engine::RectTransform>()->SetSizeDelta({200, 100});
    auto image = object->AddComponent<engine::RawImage>();
    auto gradient = object->AddComponent<MyGradient>();
    // The step runs the graphic's own rebuild, which must call the gradient without the test doing
    // so.
    scope.Step();
    // The quad's corners: bottom left, top left, top right, bottom right.
    EXPECT_EQ(Colours(image->vertexBuffer()), (std::vector<Color32>{kBlack, kWhite, kWhite, kBlack}));

    luabind::State lua;
    RegisterAllExports(lua);
    lua.Globals().RawSet("gradient", gradient);
    lua.Globals().RawSet("image", image);
    // Vertex 1 is the top left corner and shows the new top colour. Vertex 0 is a bottom corner,
    // black under the gradient, so a red of 255 there proves the gradient is off. No
    // SetVerticesDirty precedes the second Rebuild: disabling the gradient has to be enough to
    // refresh the mesh.
    lua.DoString(R"(
        gradient.topColor = Host.Engine.Color32(255, 0, 0, 255)
        image:SetVerticesDirty()
        image:Rebuild()
        local top = image.vertexBuffer:GetUIVertex(1).color
        topRed, topGreen = top.r, top.g
        gradient.enabled = false
        image:Rebuild()
        plain = image.vertexBuffer:GetUIVertex(0).color.r)");
    EXPECT_EQ(lua.Globals().RawGet<int>("topRed"), 255);
    EXPECT_EQ(lua.Globals().RawGet<int>("topGreen"), 0);
    EXPECT_EQ(lua.Globals().RawGet<int>("plain"), 255) << "a disabled gradient leaves the graphic's white";
}

class CRawImageTest : public ::testing::Test {
protected:
    Ref<CRawImage> MakeImage(const char* name) {
        auto image = GameObject::CreateUI(name)->AddComponent<CRawImage>();
        image->transform().As<engine::RectTransform>()->SetSizeDelta({64, 32});
        return image;
    }
    engine::EngineTestScope scope;
    // The fixture owns the texture; images receive a Ref made from its raw pointer, so the texture
    // has to outlive their use of it in the test body.
    std::shared_ptr<engine::Texture2D> picture = engine::Texture2D::CreateFromPixels("picture", 16, 16);
};

TEST_F(CRawImageTest, DrawsNothingWithoutATexture) {
    auto image = MakeImage("icon");
    image->Rebuild();
    // Without a texture the rebuild emits no vertices at all, so no blank quad is drawn; with one
    // it emits the four corners.
    EXPECT_EQ(image->vertexBuffer().currentVertCount(), 0);
    image->SetTexture(engine::MakeRef(picture.get()));
    scope.Step();
    EXPECT_EQ(image->vertexBuffer().currentVertCount(), 4);
    EXPECT_EQ(image->material(), UIGraphicExtension::s_defaultMaterial());
}

TEST_F(CRawImageTest, GreyImagesShareOneGreyMaterial) {
    auto first = MakeImage("first");
    auto second = MakeImage("second");
    first->SetGray(true);
    // Read after the first SetGray(true), so that the shared material exists by then.
    const auto grey = CRawImage::globalGrayMat();
    ASSERT_TRUE(grey);
    EXPECT_TRUE(MaterialExtension::IsGray(grey));
    EXPECT_FALSE(MaterialExtension::IsGray(UIGraphicExtension::s_defaultMaterial())) << "the default stays as it was";
    // Greying an image that is already grey, or a second image, must reuse the same material and
    // not make another.
    first->SetGray(true);
    second->SetGray(true);
    EXPECT_EQ(CRawImage::globalGrayMat(), grey);
    EXPECT_EQ(first->material(), grey);
    EXPECT_EQ(second->material(), grey);
    second->SetGray(false);
    EXPECT_EQ(second->material(), UIGraphicExtension::s_defaultMaterial());
    // Turning one image back must not touch the shared material or the other image that still uses
    // it.
    EXPECT_EQ(first->material(), grey);
}

TEST_F(CRawImageTest, DiscreteGivesTheTextureUpAndADynamicImageForgetsItsPath) {
    struct Case {
        bool dynamic;
        bool shown;
        bool discreted;
        bool reconstructs;
    };
    // Discrete answers whether there was a texture to give up, so it follows "shown". Reconstruct
    // answers whether the image can be restored, which holds for the non-dynamic ones: with
    // dynamic and shown both true, the results are true and then false.
    for (const Case& c : {Case{false, true, true, true}, Case{true, true, true, false}, Case{false, false, false, true},
                          Case{true, false, false, false}}) {
        auto image = MakeImage("slot");
        image->m_TexturePath = "Lobby/Icons/coin.png";
        image->SetIsDynamic(c.dynamic);
        if (c.shown) image->SetTexture(engine::MakeRef(picture.get()));
        EXPECT_EQ(image->Discrete(), c.discreted) << c.dynamic << c.shown;
        EXPECT_FALSE(image->texture());
        EXPECT_EQ(image->Reconstruct(), c.reconstructs) << c.dynamic << c.shown;
    }
}

TEST_F(CRawImageTest, ScriptsGreyAndReleaseTheImage) {
    auto image = MakeImage("avatar");
    image->SetTexture(engine::MakeRef(picture.get()));
    luabind::State lua;
    RegisterAllExports(lua);
    lua.Globals().RawSet("image", image);
    // The grey state is read before the release and again after SetGray(false), so a change of
    // material must work on an image without a texture too. Being dynamic, the image loses its
    // path, and Reconstruct therefore answers false.
    lua.DoString(R"(
        image:SetGray(true)
        grey = Host.Launch.MaterialExtension.IsGray(image.material)
        shared = Host.UIExt.CRawImage.globalGrayMat ~= nil
        image.IsDynamic = true
        image.m_TexturePath = "Lobby/Icons/avatar.png"
        released = image:Discrete()
        again = image:Reconstruct()
        image:SetGray(false)
        back = Host.Launch.MaterialExtension.IsGray(image.material))");
    EXPECT_TRUE(lua.Globals().RawGet<bool>("grey"));
    EXPECT_TRUE(lua.Globals().RawGet<bool>("shared"));
    EXPECT_TRUE(lua.Globals().RawGet<bool>("released"));
    EXPECT_FALSE(lua.Globals().RawGet<bool>("again"));
    EXPECT_FALSE(lua.Globals().RawGet<bool>("back"));
    EXPECT_TRUE(image->m_TexturePath.empty());
}

}  // namespace
}  // namespace tideshell
