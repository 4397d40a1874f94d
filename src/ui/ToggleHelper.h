#pragma once
// ToggleHelper: shows the objects of showWhenIsOn exactly while its toggle
// is on and those of hideWhenIsOn exactly while it is off, from the first
// change of the toggle on (nothing is applied before). Main thread only.
#include <vector>

#include "engine/Component.h"
#include "engine/ui/Controls.h"

namespace tideshell {

class ToggleHelper final : public engine::Behaviour {
    ENGINE_COMPONENT(ToggleHelper, engine::Behaviour)
public:
    ToggleHelper() = default;

    std::vector<engine::Ref<engine::GameObject>> showWhenIsOn;
    std::vector<engine::Ref<engine::GameObject>> hideWhenIsOn;
    engine::Ref<engine::Toggle> toggle;

    static void DescribeType(engine::ComponentTypeBuilder<ToggleHelper>& type) {
        type.Field("showWhenIsOn", &ToggleHelper::showWhenIsOn).Field("hideWhenIsOn", &ToggleHelper::hideWhenIsOn);
    }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void Apply(bool isOn);
    int subscription_ = 0;
};

}  // namespace tideshell
