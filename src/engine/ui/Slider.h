#pragma once
// Slider: a value within a range, optionally whole numbers. Setting the
// value clamps it and tells the listeners when it changed. Main thread only.
#include <functional>

#include "engine/Component.h"

namespace engine {

class Slider : public Behaviour {
    ENGINE_COMPONENT(Slider, Behaviour)
public:
    Slider() = default;

    float minValue() const { return minValue_; }
    void SetMinValue(float value);
    float maxValue() const { return maxValue_; }
    void SetMaxValue(float value);
    bool wholeNumbers() const { return wholeNumbers_; }
    void SetWholeNumbers(bool value);
    bool interactable() const { return interactable_; }
    void SetInteractable(bool value) { interactable_ = value; }

    float value() const { return value_; }
    void SetValue(float value);
    // Without telling the listener.
    void SetValueWithoutNotify(float value);
    // 0 at minValue, 1 at maxValue.
    float normalizedValue() const;
    void SetNormalizedValue(float value);

    void SetValueChangedListener(std::function<void(float)> listener) { onValueChanged_ = std::move(listener); }

    static void DescribeType(ComponentTypeBuilder<Slider>& type);

private:
    float Clamp(float value) const;
    float minValue_ = 0;
    float maxValue_ = 1;
    bool wholeNumbers_ = false;
    bool interactable_ = true;
    float value_ = 0;
    std::function<void(float)> onValueChanged_;
};

}  // namespace engine
