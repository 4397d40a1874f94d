#pragma once
// UIDepth: fixes the draw order of a part inside a window. Before its
// first frame: as UI, the object's canvas overrides sorting with `order`
// (and, with isClick, gets a graphic raycaster so the part takes pointer
// events); otherwise every sprite renderer on the object and below draws
// at `order`. Main thread only.
#include "engine/Component.h"

namespace tideshell {

class UIDepth final : public engine::Behaviour {
    ENGINE_COMPONENT(UIDepth, engine::Behaviour)
public:
    UIDepth() = default;

    int order = 0;
    bool isUI = true;
    bool isClick = false;

    static void DescribeType(engine::ComponentTypeBuilder<UIDepth>& type) {
        type.Field("order", &UIDepth::order).Field("isUI", &UIDepth::isUI).Field("isClick", &UIDepth::isClick);
    }

protected:
    void Start() override;
};

}  // namespace tideshell
