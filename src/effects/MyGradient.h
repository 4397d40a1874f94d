#pragma once
// MyGradient (scripts: MyGradient): a vertical colour gradient over the UI
// graphic on its object. Each time the graphic's mesh is rebuilt, every
// vertex takes the colour between bottomColor (at the lowest vertex) and
// topColor (at the highest) by its height. A mesh without height (all
// vertices on one line) takes bottomColor throughout. Main thread only.
#include "engine/ui/MeshEffect.h"
#include "engine/ui/VertexHelper.h"

namespace tideshell {

class MyGradient : public engine::BaseMeshEffect {
    ENGINE_COMPONENT(MyGradient, engine::BaseMeshEffect)
public:
    MyGradient() = default;

    engine::Color32 topColor{255, 255, 255, 255};
    engine::Color32 bottomColor{0, 0, 0, 255};

    void ModifyMesh(engine::VertexHelper& vh) override;

    static void DescribeType(engine::ComponentTypeBuilder<MyGradient>& type);
};

}  // namespace tideshell
