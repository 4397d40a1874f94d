/*
 * Covers the state that rendering code shares: command buffers and the shader globals they set,
 * ambient light, lights built from templates, and hide flags on root objects. Command buffers
 * record their settings and apply them when executed, either directly or by a camera during a
 * stepped frame. A probe on the camera reads one global before and after the camera's lists run,
 * which makes their order visible. The last test follows flagged roots through a scene load.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Camera.h"
#include "engine/EngineTestScope.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/Shader.h"
#include "engine/Template.h"
#include "engine/bundle/ImageAssets.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/Light.h"

namespace engine {
namespace {

std::vector<std::string>& Seen() {
    // One list serves all probes and outlives the engine scopes, so a test must clear it before
    // reading it.
    static std::vector<std::string> seen;
    return seen;
}

// Notes the global "_Order" as the camera's behaviours see it before and after its lists ran.
class OrderProbe : public Behaviour {
    ENGINE_COMPONENT(OrderProbe, Behaviour)
protected:
    // The value read here is what earlier frames left behind, since the camera's lists for this
    // frame have not run yet.
    void OnPreRender() override { Seen().push_back("pre " + std::to_string(int(Shader::GetGlobalFloat("_Order")))); }
    void OnRenderObject() override {
        Seen().push_back("render " + std::to_string(int(Shader::GetGlobalFloat("_Order"))));
    }
};

CommandBufferPtr SetsOrder(float value) {
    auto list = std::make_shared<CommandBuffer>("order " + std::to_string(int(value)));
    // Each list overwrites the same global, so the value left at the end names the list that ran
    // last.
    list->SetGlobalFloat("_Order", value);
    return list;
}

TEST(CommandBufferTest, CameraListsRunStageByStageBetweenPreRenderAndRenderObject) {
    EngineTestScope scope;
    Seen().clear();
    auto object = GameObject::Create("camera");
    auto camera = object->AddComponent<Camera>();
    object->AddComponent<OrderProbe>();
    auto afterSky = SetsOrder(2);
    camera->AddCommandBuffer(CameraEvent::AfterSkybox, afterSky);
    // Added after an AfterSkybox list but belonging to an earlier stage, so it has to run first:
    // 1, then 2, then 3.
    camera->AddCommandBuffer(CameraEvent::BeforeForwardOpaque, SetsOrder(1));
    camera->AddCommandBuffer(CameraEvent::AfterSkybox, SetsOrder(3));
    EXPECT_EQ(camera->commandBufferCount(), 3);

    scope.Step();
    EXPECT_EQ(Seen(), (std::vector<std::string>{"pre 0", "render 3"})) << "stage order, then order of adding";

    // Index 1 is the list that sets 3, the second one added at this stage.
    camera->RemoveCommandBuffer(CameraEvent::AfterSkybox, camera->GetCommandBuffers(CameraEvent::AfterSkybox)[1]);
    camera->RemoveCommandBuffer(CameraEvent::BeforeForwardOpaque, afterSky);  // not at that stage: nothing
    ASSERT_EQ(camera->GetCommandBuffers(CameraEvent::AfterSkybox).size(), 1u);
    EXPECT_EQ(camera->GetCommandBuffers(CameraEvent::AfterSkybox)[0], afterSky);
    Seen().clear();
    scope.Step();
    // "pre 3" is the value left by the frame before. With that list removed, the run goes 1, then
    // 2.
    EXPECT_EQ(Seen(), (std::vector<std::string>{"pre 3", "render 2"}));

    camera->SetEnabled(false);
    // 7 is set by none of the lists, so it survives the frame only if no list runs.
    Shader::SetGlobalFloat("_Order", 7);
    scope.Step();
    EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_Order"), 7) << "a disabled camera runs no list";

    camera->RemoveCommandBuffers(CameraEvent::AfterSkybox);
    camera->RemoveCommandBuffers(CameraEvent::BeforeForwardOpaque);
    EXPECT_EQ(camera->commandBufferCount(), 0);
    EXPECT_THROW(camera->AddCommandBuffer(CameraEvent::AfterSkybox, nullptr), std::invalid_argument);
    // The count is one past the last valid stage, and -1 below is one before the first.
    EXPECT_THROW(camera->AddCommandBuffer(static_cast<CameraEvent>(kCameraEventCount), afterSky), std::invalid_argument);
    EXPECT_THROW(camera->GetCommandBuffers(static_cast<CameraEvent>(-1)), std::invalid_argument);
}

TEST(CommandBufferTest, AListAppliesItsGlobalsInRecordedOrderUntilCleared) {
    EngineTestScope scope;
    auto texture = Texture2D::CreateFromPixels("ramp", 2, 1);
    CommandBuffer list("PlayerLight");
    list.SetGlobalColor("_Tint", {1, 0.5f, 0.25f, 1});
    list.SetGlobalVector("_Dir", {0, 1, 0, 0});
    list.SetGlobalFloat("_Gloss", 0.3f);
    list.SetGlobalTexture("_Ramp", MakeRef(texture.get()));
    list.SetGlobalFloat("_Gloss", 0.6f);
    // Both writes to "_Gloss" are kept as separate commands; recording does not merge them.
    EXPECT_EQ(list.commandCount(), 5);
    EXPECT_FALSE(Shader::HasGlobal("_Tint")) << "recording sets nothing";

    // The list is moved into the shared pointer, so it must not be used after this line.
    Graphics::ExecuteCommandBuffer(std::make_shared<CommandBuffer>(std::move(list)));
    EXPECT_EQ(Shader::GetGlobalColor("_Tint"), Color(1, 0.5f, 0.25f, 1));
    EXPECT_EQ(Shader::GetGlobalVector("_Tint"), Vector4(1, 0.5f, 0.25f, 1)) << "colours and vectors share a table";
    EXPECT_EQ(Shader::GetGlobalColor("_Dir"), Color(0, 1, 0, 0));
    EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_Gloss"), 0.6f) << "the later command wins";
    EXPECT_EQ(Shader::GetGlobalTexture("_Ramp"), MakeRef(texture.get()));
    // Reading an unset name is allowed and gives zero, a zero vector or an empty texture
    // reference.
    EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_Unset"), 0);
    EXPECT_EQ(Shader::GetGlobalVector("_Unset"), Vector4());
    EXPECT_FALSE(Shader::GetGlobalTexture("_Unset"));
    // Executing a null list is accepted and does nothing, unlike adding one to a camera, which
    // throws.
    Graphics::ExecuteCommandBuffer(nullptr);

    CommandBuffer cleared;
    cleared.SetGlobalFloat("_Gloss", 1);
    cleared.Clear();
    // Had Clear left the command in place, this would set "_Gloss" to 1; it stays at the 0.6
    // applied above.
    cleared.Execute();
    EXPECT_EQ(cleared.commandCount(), 0);
    EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_Gloss"), 0.6f);
}

TEST(CommandBufferTest, TheEngineResetForgetsTheGlobalsAndTheAmbientLight) {
    {
        EngineTestScope scope;
        Shader::SetGlobalFloat("_Left", 1);
        RenderSettings::SetAmbientLight({1, 0, 0, 1});
    }
    EngineTestScope scope;
    EXPECT_FALSE(Shader::HasGlobal("_Left"));
    EXPECT_EQ(RenderSettings::ambientLight(), Color(0.212f, 0.227f, 0.259f, 1));
}

TEST(LightTest, TemplatesSetTheLightAndItsDirectionIsItsForwardAxis) {
    EngineTestScope scope;
    auto sun = Instantiate(*Template::Parse(R"({"name": "Sun", "transform": {"euler": [0, 90, 0]},
        "components": [{"type": "engine::Light", "fields": {"type": 1, "color": [1, 0.9, 0.8], "intensity": 1.5, "range": 40}}]})",
                                           "scenes/Sun.json"));
    auto light = sun->GetComponent<Light>();
    EXPECT_EQ(light->type, LightType::Directional);
    // The template gives three colour components, and alpha is filled in as 1.
    EXPECT_EQ(light->color, Color(1, 0.9f, 0.8f, 1));
    EXPECT_FLOAT_EQ(light->intensity, 1.5f);
    EXPECT_FLOAT_EQ(light->range, 40);
    const Vector3 direction = sun->transform()->rotation() * Vector3::forward();
    // A turn of 90 degrees about the vertical axis takes the forward axis to +x.
    EXPECT_NEAR(direction.x, 1, 1e-5f);

    // A light added without a template shows the defaults.
    auto plain = GameObject::Create("Lamp")->AddComponent<Light>();
    EXPECT_EQ(plain->type, LightType::Point);
    EXPECT_EQ(plain->color, Color::white());
    EXPECT_FLOAT_EQ(plain->intensity, 1);
    EXPECT_FLOAT_EQ(plain->range, 10);
}

TEST(HideFlagsTest, HiddenRootsAreOutOfTheSceneListAndUnsavedOnesOutliveSceneLoads) {
    EngineTestScope scope;
    SceneManager::RegisterScene("Next", Template::Parse(R"({"name": "Next", "objects": [{"name": "NextRoot"}]})", "scenes/Next.json"));
    auto shown = GameObject::Create("Shown");
    auto carrier = GameObject::Create("");
    // Setting the flag moves the root out of the active scene and also hides it from root lists
    // and counts.
    carrier->SetHideFlags(HideFlags::HideAndDontSave);
    auto child = GameObject::Create("Child", shown->transform());
    child->SetHideFlags(HideFlags::DontSave);
    auto listed = GameObject::Create("Unsaved but listed");
    // This flag moves the root as well but does not hide it, so it is still listed.
    listed->SetHideFlags(HideFlags::DontSaveInBuild);

    auto names = [](Scene scene) {
        std::vector<std::string> out;
        for (const auto& root : scene.GetRootGameObjects()) out.push_back(root->name());
        return out;
    };
    EXPECT_EQ(names(SceneManager::GetActiveScene()), (std::vector<std::string>{"Shown"}));
    EXPECT_EQ(SceneManager::GetDontDestroyOnLoadScene().rootCount(), 1) << "the hidden carrier is not counted";
    EXPECT_EQ(names(SceneManager::GetDontDestroyOnLoadScene()), (std::vector<std::string>{"Unsaved but listed"}));
    EXPECT_EQ(child->transform()->parent(), shown->transform()) << "a child stays where it is";

    SceneManager::LoadScene("Next");
    // The load is carried out by the stepped frame, which also destroys the roots of the old scene
    // and their children.
    scope.Step();
    EXPECT_TRUE(shown.IsDestroyed());
    EXPECT_TRUE(child.IsDestroyed()) << "it goes with its root";
    EXPECT_TRUE(carrier) << "an unsaved object is in no loaded scene's content";
    EXPECT_TRUE(listed);
    carrier->SetHideFlags(HideFlags::None);
    // Clearing the flags makes the carrier visible again, with its empty name, but leaves it in
    // this scene; it is listed ahead of the root that was moved later.
    EXPECT_EQ(names(SceneManager::GetDontDestroyOnLoadScene()), (std::vector<std::string>{"", "Unsaved but listed"}));
}

}  // namespace
}  // namespace engine
