#pragma once
// MeshDeep (scripts: Launch.Lua.MeshDeep): puts every renderer of its object
// and the active ones below it on one sorting layer and order, so that a
// model shows in front of or behind the UI around it. Applied before the
// first frame and again on Execute or when Layer changes. Main thread only.
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/render/Renderer.h"

namespace tideshell {

class MeshDeep : public engine::Behaviour {
    ENGINE_COMPONENT(MeshDeep, engine::Behaviour)
public:
    std::string strLayer;
    int sortingOrder = 3000;
    std::vector<engine::Ref<engine::Renderer>> renderers;

    // Collects the renderers anew and applies strLayer and sortingOrder.
    void Execute();
    const std::string& Layer() const { return strLayer; }
    // A different name is stored and applied.
    void SetLayer(const std::string& layer);
    // The largest render queue among the renderers' materials (their own
    // copies once made, the shared ones otherwise); 0 without renderers.
    int GetCurrentRendererQueue();

    static void DescribeType(engine::ComponentTypeBuilder<MeshDeep>& type);

protected:
    void Start() override { Execute(); }
};

}  // namespace tideshell
