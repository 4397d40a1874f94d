/*
 * Exercises two consumers of bundle content, CSubFrame for child panels and CRawImage for
 * textures, from C++ and from Lua. The constructor builds a Lobby bundle with two panel templates
 * and one picture. MakePanel returns a panel that is still inactive; activating it is what loads
 * its frames, after which ChildNames shows which templates were instantiated and in what order.
 */
#include <gtest/gtest.h>

#include "AssetFixture.h"
#include "effects/CRawImage.h"
#include "engine/GameObject.h"
#include "engine/Template.h"
#include "luabind/Luabind.h"
#include "shell/ShellExports.h"
#include "testkit/LogCapture.h"
#include "ui/CSubFrame.h"

namespace tideshell {
namespace {

using engine::GameObject;

// Sub-panels and texture images from bundles built by tidepack.
class BundlePanelsTest : public testing::AssetFixture {
protected:
    BundlePanelsTest() {
        CSubFrame::StaticType();
        Bundle("Lobby", "panels", {},
               {{"UIPanel/TabA.prefab", R"({"name": "TabA", "rect": {}})"},
                {"UIPanel/TabB.prefab", R"({"name": "TabB", "rect": {}})"},
                {"Icons/Coin.png", testing::MakePng(48, 32)}});
        Build();
    }
    // A panel object made inactive so that its frames are set before it wakes.
    engine::Ref<CSubFrame> MakePanel(std::vector<Frame> frames) {
        auto object = GameObject::CreateUI("shop");
        // An offset parent makes the placement visible: a child left at local zero would report
        // (30, 40, 0) as its world position, not the origin.
        object->transform()->SetPosition({30, 40, 0});
        object->SetActive(false);
        auto panel = object->AddComponent<CSubFrame>();
        panel->m_Frames = std::move(frames);
        return panel;
    }
    // Names come in sibling order, so comparing the whole list also checks the order of loading.
    std::vector<std::string> ChildNames(const engine::Ref<CSubFrame>& panel) const {
        std::vector<std::string> names;
        const auto t = panel->transform();
        for (int i = 0; i < t->childCount(); ++i) names.push_back(t->GetChild(i)->gameObject()->name());
        return names;
    }
};

TEST_F(BundlePanelsTest, SubPanelsLoadInOrderAtTheWorldOriginAndGoWithThePanel) {
    // One name uses dots and the other slashes, and both must resolve. The numbers 2 and 5 are
    // keys for GetFrameByIndex, not positions in the list.
    auto panel = MakePanel({{2, "Lobby.UIPanel.TabA"}, {5, "Lobby/UIPanel/TabB"}});
    panel->gameObject()->SetActive(true);
    EXPECT_EQ(ChildNames(panel), (std::vector<std::string>{"TabA(Clone)", "TabB(Clone)"}));
    EXPECT_EQ(panel->transform()->GetChild(0)->position(), (engine::Vector3{0, 0, 0}));
    ASSERT_TRUE(panel->GetFrameByIndex(5));
    EXPECT_EQ(panel->GetFrameByIndex(5)->FrameName, "Lobby/UIPanel/TabB");
    // Index 3 lies between the two keys but belongs to no frame, so the lookup gives null.
    EXPECT_FALSE(panel->GetFrameByIndex(3));

    // The child is fetched before the panel is destroyed, because it can't be reached through the
    // panel afterwards. Destruction takes effect during the following step.
    const auto tab = panel->transform()->GetChild(1)->gameObject();
    engine::Destroy(panel);
    scope_.Step();
    EXPECT_FALSE(tab) << "the panel's children go with it";
}

TEST_F(BundlePanelsTest, AMissingSubPanelIsLoggedAndSkipped) {
    testkit::LogCapture log;
    // The missing panel comes first, so finding TabB shows that loading goes on after a failure.
    // The logged path shows how a name is turned into a path: dots become slashes and .prefab is
    // appended.
    auto panel = MakePanel({{0, "Lobby.UIPanel.Gone"}, {1, "Lobby.UIPanel.TabB"}});
    panel->gameObject()->SetActive(true);
    EXPECT_EQ(ChildNames(panel), (std::vector<std::string>{"TabB(Clone)"}));
    EXPECT_EQ(log.Messages(engine::LogType::Error),
              std::vector<std::string>{"CSubFrame: no sub-panel template at Lobby/UIPanel/Gone.prefab"});
}

TEST_F(BundlePanelsTest, ScriptsLoadPanelsAndShowBundleTextures) {
    // With no frames, activation loads nothing, so the child found later can only come from the
    // script's LoadSubPanel call.
    auto panel = MakePanel({});
    panel->gameObject()->SetActive(true);
    auto image = GameObject::CreateUI("coin")->AddComponent<CRawImage>();
    luabind::State lua;
    RegisterAllExports(lua);
    lua.Globals().RawSet("panel", panel);
    lua.Globals().RawSet("image", image);
    // The script replaces the frame list, loads it by hand, then asks for an existing texture and
    // a missing one, noting the width after each.
    lua.DoString(R"(
        local frame = Host.UIExt.Frame()
        frame.SubIndex = 7
        frame.FrameName = "Lobby.UIPanel.TabA"
        panel.m_Frames = { frame }
        panel:LoadSubPanel()
        found = panel:GetFrameByIndex(7).FrameName
        missing = panel:GetFrameByIndex(8) == nil
        image:OnLoadedTexture("Lobby", "Lobby/Icons/Coin.png")
        width = image.texture.width
        image:OnLoadedTexture("Lobby", "Lobby/Icons/Nothing.png")
        kept = image.texture.width
        path = image.m_TexturePath)");
    EXPECT_EQ(ChildNames(panel), (std::vector<std::string>{"TabA(Clone)"}));
    EXPECT_EQ(lua.Globals().RawGet<std::string>("found"), "Lobby.UIPanel.TabA");
    EXPECT_TRUE(lua.Globals().RawGet<bool>("missing"));
    EXPECT_EQ(lua.Globals().RawGet<int>("width"), 48);
    EXPECT_EQ(lua.Globals().RawGet<int>("kept"), 48) << "a sprite that cannot be loaded leaves the texture";
    // The path follows the latest request even though its load failed, while the texture is still
    // the one from Coin.png.
    EXPECT_EQ(lua.Globals().RawGet<std::string>("path"), "Lobby/Icons/Nothing.png");

    image->Rebuild();
    // Four vertices are the corners of a single quad.
    EXPECT_EQ(image->vertexBuffer().currentVertCount(), 4);
    AssetBundleManager::UnloadAll();
    EXPECT_EQ(image->texture()->width(), 48) << "the shown sprite keeps its texture";
}

}  // namespace
}  // namespace tideshell
