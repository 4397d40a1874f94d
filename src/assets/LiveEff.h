#pragma once
// LiveEff: returns its object to the pools LiveTime seconds after each
// enabling, unless the object was deactivated meanwhile. Main thread.
#include "engine/Component.h"

namespace tideshell {

class LiveEff : public engine::Behaviour {
    ENGINE_COMPONENT(LiveEff, engine::Behaviour)
public:
    static void DescribeType(engine::ComponentTypeBuilder<LiveEff>& type);

    float LiveTime = 0.1f;

    void UnspawnEff();

protected:
    void OnEnable() override;
};

}  // namespace tideshell
