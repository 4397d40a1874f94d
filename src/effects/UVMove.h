#pragma once
// UVMove (scripts: UVMove): scrolls the main texture of its renderer's
// material: every frame the offset grows by (xspeed, yspeed) per fixed
// physics step and is written into the renderer's own first material when
// that material has "_MainTex". Main thread only.
#include "engine/Component.h"
#include "engine/Math.h"

namespace tideshell {

class UVMove : public engine::Behaviour {
    ENGINE_COMPONENT(UVMove, engine::Behaviour)
public:
    float xspeed = 0;
    float yspeed = 0;
    engine::Vector2 v2Pos;

    static void DescribeType(engine::ComponentTypeBuilder<UVMove>& type);

protected:
    void Update() override;
};

}  // namespace tideshell
