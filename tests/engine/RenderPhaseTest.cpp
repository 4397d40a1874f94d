/*
 * Checks which cameras render in a frame, in what order, and who hears the hooks. For each enabled
 * camera, lowest depth first, the pre-render hook goes to the probe on the camera's own object,
 * and then the render hook goes to every enabled probe. A listener registered on Camera is checked
 * against the same order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Camera.h"
#include "engine/EngineTestScope.h"
#include "engine/GameObject.h"

namespace engine {
namespace {

std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
}

class RenderProbe : public Behaviour {
    ENGINE_COMPONENT(RenderProbe, Behaviour)
protected:
    void OnPreRender() override { Journal().push_back(owner().name() + " pre"); }
    void OnRenderObject() override { Journal().push_back(owner().name() + " render"); }
};

TEST(RenderPhaseTest, CamerasRenderInDepthOrderWithTheirOwnPreRenderAndEveryonesRenderObject) {
    EngineTestScope scope;
    Journal().clear();
    auto ui = GameObject::Create("ui");
    // The ui camera is created first but has the greater depth, so creation order alone would give
    // the wrong sequence.
    ui->AddComponent<Camera>()->depth = 5;
    ui->AddComponent<RenderProbe>();
    auto world = GameObject::Create("world");
    world->AddComponent<Camera>()->depth = -1;
    world->AddComponent<RenderProbe>();
    auto fish = GameObject::Create("fish");
    auto fishProbe = fish->AddComponent<RenderProbe>();
    std::vector<std::string> listened;
    // The listener holds a reference to the local vector, so it has to be removed before the test
    // ends.
    int id = Camera::AddPreRenderListener([&](Camera& camera) { listened.push_back(camera.owner().name()); });

    scope.Step();
    EXPECT_EQ(listened, (std::vector<std::string>{"world", "ui"}));
    EXPECT_EQ(Journal(), (std::vector<std::string>{"world pre", "ui render", "world render", "fish render", "ui pre",
                                                   "ui render", "world render", "fish render"}));
    EXPECT_EQ(ui->GetComponent<Camera>()->renderCount(), 1);

    Camera::RemovePreRenderListener(id);
    fishProbe->SetEnabled(false);
    // Only the camera is switched off: world's probe still hears the ui camera's render but gets
    // no pre-render of its own.
    world->GetComponent<Camera>()->SetEnabled(false);
    Journal().clear();
    scope.Step();
    EXPECT_EQ(listened.size(), 2u);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"ui pre", "ui render", "world render"}));
    EXPECT_EQ(world->GetComponent<Camera>()->renderCount(), 1);
}

}  // namespace
}  // namespace engine
