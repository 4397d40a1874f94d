/*
 * Checks two parts that work on engine components: UIMeshRenderer, which draws a mesh as UI
 * geometry stretched over its rectangle, and EffectWatcher, which restarts the effects below it.
 * The mesh tests build an object with a filter and a renderer, let a frame or Rebuild fill the
 * vertex buffer, and read the vertices from it. The effect tests let time pass, call ResetEffect
 * and expect the collected components to be back at their start. Both parts are also driven from
 * Lua through the registered exports.
 */
#include "ui/UIMeshRenderer.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/EngineTestScope.h"
#include "engine/GameObject.h"
#include "engine/RectTransform.h"
#include "engine/render/Mesh.h"
#include "engine/render/ParticleEffectPackage.h"
#include "engine/render/ParticleSystem.h"
#include "luabind/Luabind.h"
#include "shell/ShellExports.h"
#include "testkit/LogCapture.h"
#include "ui/EffectWatcher.h"

namespace tideshell {
namespace {

using engine::GameObject;
using engine::Ref;
using engine::Vector2;
using engine::Vector3;

class UIMeshRendererTest : public ::testing::Test {
protected:
    UIMeshRendererTest() {
        // In x and y the mesh spans -1 to 1, so the third vertex lies at 0.75 of the width and
        // 0.25 of the height. Its z of 3 shows whether depth is left alone.
        mesh->SetVertices({{-1, -1, 0}, {1, 1, 0}, {0.5f, -0.5f, 3}});
        mesh->SetColors({{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}});
        mesh->SetUv({{0, 0}, {1, 1}, {0.75f, 0.25f}});
        mesh->SetTriangles({0, 1, 2});
    }
    // A UI object carrying the mesh, its renderer and the UI renderer, in a
    // 200 x 100 rectangle with the given pivot.
    Ref<UIMeshRenderer> Make(Vector2 pivot = {0.5f, 0.5f}) {
        auto object = GameObject::CreateUI("model");
        auto rect = object->transform().As<engine::RectTransform>();
        rect->SetSizeDelta({200, 100});
        rect->SetPivot(pivot);
        // The object is inactive while it is put together, so the UI renderer starts up with the
        // mesh and material already in place.
        object->SetActive(false);
        object->AddComponent<engine::MeshFilter>()->SetSharedMesh(engine::MakeRef(mesh.get()));
        // Each call of Make overwrites this member, so it refers to the renderer of the latest
        // object.
        renderer = object->AddComponent<engine::MeshRenderer>();
        renderer->SetSharedMaterial(engine::MakeRef(water.get()));
        auto ui = object->AddComponent<UIMeshRenderer>();
        object->SetActive(true);
        return ui;
    }
    std::vector<Vector3> Positions(const UIMeshRenderer& ui) const {
        std::vector<Vector3> positions;
        for (const auto& v : ui.vertexBuffer().vertices()) positions.push_back(v.position);
        return positions;
    }

    engine::EngineTestScope scope;
    std::shared_ptr<engine::Mesh> mesh = engine::Mesh::Create("fish");
    std::shared_ptr<engine::Material> water = engine::Material::Copy(*engine::Graphic::defaultMaterial());
    Ref<engine::MeshRenderer> renderer;
};

TEST_F(UIMeshRendererTest, TheMeshFillsTheWholeRectangleWhateverThePivot) {
    struct Case {
        Vector2 pivot;
        std::vector<Vector3> drawn;
    };
    // The pivot only moves the origin. With pivot (1, 1) the rectangle runs from -200 to 0 and
    // from -100 to 0, so the third vertex lands at -200 + 0.75 * 200 = -50 and -100 + 0.25 * 100 =
    // -75.
    for (const Case& c : {Case{{0.5f, 0.5f}, {{-100, -50, 0}, {100, 50, 0}, {50, -25, 3}}},
                          Case{{1, 1}, {{-200, -100, 0}, {0, 0, 0}, {-50, -75, 3}}},
                          Case{{0, 0}, {{0, 0, 0}, {200, 100, 0}, {150, 25, 3}}}}) {
        auto ui = Make(c.pivot);
        scope.Step();
        EXPECT_EQ(Positions(*ui), c.drawn) << "pivot " << c.pivot.x << ", " << c.pivot.y;
        EXPECT_EQ(ui->vertexBuffer().indices(), (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(ui->vertexBuffer().GetUIVertex(2).uv0, (Vector2{0.75f, 0.25f}));
    }
}

TEST_F(UIMeshRendererTest, TakesUpTheRendererAndDrawsInTheChosenColours) {
    auto ui = Make();
    EXPECT_FALSE(renderer->enabled()) << "only the UI copy is drawn";
    EXPECT_FALSE(ui->raycastTarget());
    EXPECT_TRUE(ui->allocArray);
    EXPECT_EQ(ui->material().Get(), water.get());
    EXPECT_EQ(ui->mainTexture(), engine::Texture2D::whiteTexture());
    ui->SetColor({1, 1, 0, 1});
    scope.Step();
    // By default the graphic's own colour replaces the mesh colours, so vertex 0 is yellow
    // although the mesh has it red.
    EXPECT_EQ(ui->vertexBuffer().GetUIVertex(0).color, (engine::Color32{255, 255, 0, 255}));
    ui->mColorRender = ColorRender::Vertex;
    // Refills the buffer at once, so the new colour mode can be checked without stepping a frame.
    ui->Rebuild();
    EXPECT_EQ(ui->vertexBuffer().GetUIVertex(0).color, (engine::Color32{255, 0, 0, 255}));
    EXPECT_EQ(ui->vertexBuffer().GetUIVertex(2).color, (engine::Color32{0, 0, 255, 255}));
    EXPECT_EQ(ui->GetDrawingDimensions(), (engine::Vector4{-100, -50, 100, 50}));

    ui->SetEnable(false);
    scope.Step();
    EXPECT_EQ(ui->vertexBuffer().currentVertCount(), 0);
    EXPECT_EQ(ui->vertices.size(), 3u) << "hidden, the copies stay";
    ui->SetEnable(true);
    scope.Step();
    EXPECT_EQ(ui->vertexBuffer().currentVertCount(), 3);
}

TEST_F(UIMeshRendererTest, AMaterialSetOnTheGraphicIsKeptAcrossFramesAndRendererChanges) {
    auto ui = Make();
    auto glow = engine::Material::Copy(*engine::Graphic::defaultMaterial());
    ui->SetMaterial(engine::MakeRef(glow.get()));
    // Several frames pass to show that the per-frame look at the renderer does not put its
    // material back over this one.
    scope.StepFrames(3);
    EXPECT_EQ(ui->material().Get(), glow.get());

    auto ink = engine::Material::Copy(*engine::Graphic::defaultMaterial());
    auto texture = engine::Texture2D::CreateFromPixels("scales", 4, 4);
    // Serves as a marker: the field is cleared when the renderer is taken up again, which makes
    // that step visible.
    ui->m_Texture = engine::MakeRef(texture.get());
    renderer->SetSharedMaterial(engine::MakeRef(ink.get()));
    const int rebuilds = ui->rebuildCount();
    scope.Step();
    EXPECT_FALSE(ui->m_Texture) << "a new renderer material takes the renderer up again";
    // One changed material costs exactly one rebuild.
    EXPECT_EQ(ui->rebuildCount(), rebuilds + 1);
    EXPECT_EQ(ui->material().Get(), glow.get());
    // Clearing the graphic's own material uncovers the renderer's current one, ink, and not water,
    // which was there at the start.
    ui->SetMaterial({});
    EXPECT_EQ(ui->material().Get(), ink.get()) << "without its own, the renderer's";
}

TEST_F(UIMeshRendererTest, WithoutAFilterOrRendererItSwitchesItselfOff) {
    auto bare = GameObject::CreateUI("bare")->AddComponent<UIMeshRenderer>();
    EXPECT_FALSE(bare->enabled());
    EXPECT_FALSE(bare->Initialize());
    auto object = GameObject::CreateUI("filterOnly");
    object->AddComponent<engine::MeshFilter>();
    // A filter alone is not enough; the renderer is needed as well.
    EXPECT_FALSE(object->AddComponent<UIMeshRenderer>()->enabled());
}

TEST_F(UIMeshRendererTest, ScriptsHideAndShowTheMesh) {
    // Pivot (1, 1) puts the top right corner at the origin, so the script should see left = -200
    // and top = 0.
    auto ui = Make({1, 1});
    luabind::State lua;
    RegisterAllExports(lua);
    lua.Globals().RawSet("ui", ui);
    // The names without local become globals, which is how the results reach the checks below.
    // GetUIVertex counts from 0 here too, so index 1 is the mesh's second vertex, the green one in
    // the top right corner.
    lua.DoString(R"(
        ui.Enable = false
        ui:Rebuild()
        hidden = ui.vertexBuffer.currentVertCount
        ui.Enable = true
        ui.mColorRender = Host.UIExt.ColorRender.Vertex
        ui:Rebuild()
        local d = ui:GetDrawingDimensions()
        left, top = d.x, d.w
        local corner = ui.vertexBuffer:GetUIVertex(1)
        cornerX, cornerY, green = corner.position.x, corner.position.y, corner.color.g)");
    EXPECT_EQ(lua.Globals().RawGet<int>("hidden"), 0);
    EXPECT_FLOAT_EQ(lua.Globals().RawGet<float>("left"), -200);
    EXPECT_FLOAT_EQ(lua.Globals().RawGet<float>("top"), 0);
    EXPECT_FLOAT_EQ(lua.Globals().RawGet<float>("cornerX"), 0);
    EXPECT_FLOAT_EQ(lua.Globals().RawGet<float>("cornerY"), 0);
    EXPECT_EQ(lua.Globals().RawGet<int>("green"), 255);
}

// A delay activation whose reset fails, as a broken effect's would.
class FailingDelayActivation : public engine::ParticleDelayActivation {
    ENGINE_COMPONENT(FailingDelayActivation, engine::ParticleDelayActivation)
public:
    FailingDelayActivation() = default;
    // Off at first, so the component behaves normally until the test wants the failure.
    bool armed = false;
    void ResetAnimation() override {
        // Throws before the base class is reached, so nothing of this component is reset.
        if (armed) throw std::runtime_error("delay reset failed");
        ParticleDelayActivation::ResetAnimation();
    }
};

class EffectWatcherTest : public ::testing::Test {
protected:
    EffectWatcherTest() {
        root = GameObject::Create("hit");
        auto sparks = GameObject::Create("sparks", root->transform());
        // Inactive on purpose: the watcher has to collect components on inactive objects too.
        sparks->SetActive(false);
        system = sparks->AddComponent<engine::ParticleSystem>();
        // The lifetime of 10 s, like the animation's duration, far exceeds the 10 * 0.1 = 1 s that
        // the tests step, so nothing ends by itself before the reset.
        system->main.startLifetime = 10;
        animation = GameObject::Create("flash", root->transform())->AddComponent<engine::ParticleEffectAnimation>();
        animation->duration = 10;
        // Added last, because the watcher collects what is below it when it is added. Components
        // that come later need a call of Collect.
        watcher = root->AddComponent<EffectWatcher>();
    }
    engine::EngineTestScope scope;
    testkit::LogCapture log;
    Ref<GameObject> root;
    Ref<engine::ParticleSystem> system;
    Ref<engine::ParticleEffectAnimation> animation;
    Ref<EffectWatcher> watcher;
};

TEST_F(EffectWatcherTest, ResetRestartsEverythingBelowItInactiveObjectsIncluded) {
    EXPECT_EQ(watcher->particleSystems.size(), 1u) << "inactive objects are collected";
    EXPECT_EQ(watcher->effectAnimations.size(), 1u);
    system->gameObject()->SetActive(true);
    scope.StepFrames(10, 0.1);
    // Without living particles and elapsed time the zeros checked after the reset would prove
    // nothing.
    ASSERT_GT(system->particleCount(), 0);
    ASSERT_GT(animation->time(), 0.5f);
    watcher->ResetEffect();
    EXPECT_EQ(system->particleCount(), 0);
    EXPECT_FLOAT_EQ(system->time(), 0);
    EXPECT_TRUE(system->isPlaying());
    EXPECT_FLOAT_EQ(animation->time(), 0);
}

TEST_F(EffectWatcherTest, AFailingPassIsLoggedAndTheLaterPassesStillRun) {
    auto failing = root->AddComponent<FailingDelayActivation>();
    // The failing component was added after the watcher had collected, so the lists are built
    // anew; without this it would not be part of the reset.
    watcher->Collect();
    ASSERT_EQ(watcher->delayActivations.size(), 1u);
    failing->armed = true;
    system->gameObject()->SetActive(true);
    scope.StepFrames(10, 0.1);

    luabind::State lua;
    RegisterAllExports(lua);
    lua.Globals().RawSet("watcher", watcher);
    // The lists appear in Lua as tables counted from 1. The lines after ResetEffect run only if
    // the exception stays inside it, so they also prove that the failure does not reach the
    // script.
    lua.DoString(R"(
        watcher:ResetEffect()
        systems = #watcher.particleSystems
        count = watcher.particleSystems[1].particleCount
        time = watcher.effectAnimations[1].time)");
    // The exception's text is logged once behind the class name, and the checks below show that
    // the remaining passes were not skipped.
    EXPECT_EQ(log.Messages(engine::LogType::Error), std::vector<std::string>{"EffectWatcher: delay reset failed"});
    EXPECT_EQ(lua.Globals().RawGet<int>("systems"), 1);
    EXPECT_EQ(lua.Globals().RawGet<int>("count"), 0) << "the particle pass ran";
    EXPECT_FLOAT_EQ(lua.Globals().RawGet<float>("time"), 0) << "the animation pass ran";
}

}  // namespace
}  // namespace tideshell
