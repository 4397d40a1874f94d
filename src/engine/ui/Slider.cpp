/*
 * Setters pass their value through Clamp, and a change of range or rounding sends the current
 * value through it again. SetValue is the path that notifies the listener, and only when the
 * clamped value differs.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Slider::DescribeType(ComponentTypeBuilder<Slider>& type) {
    type.Field("minValue", &Slider::minValue_)
        .Field("maxValue", &Slider::maxValue_)
        .Field("wholeNumbers", &Slider::wholeNumbers_)
        .Field("interactable", &Slider::interactable_)
        .Field("value", &Slider::value_);
}

// NaN becomes minValue_, and the bounds are sorted first because std::clamp needs lo <= hi.
float Slider::Clamp(float value) const {
    if (std::isnan(value)) value = minValue_;
    float lo = std::min(minValue_, maxValue_), hi = std::max(minValue_, maxValue_);
    value = std::clamp(value, lo, hi);
    return wholeNumbers_ ? std::round(value) : value;
}

void Slider::SetMinValue(float value) {
    minValue_ = value;
    SetValue(value_);
}

void Slider::SetMaxValue(float value) {
    maxValue_ = value;
    SetValue(value_);
}

void Slider::SetWholeNumbers(bool value) {
    wholeNumbers_ = value;
    SetValue(value_);
}

void Slider::SetValue(float value) {
    float clamped = Clamp(value);
    if (clamped == value_) return;
    value_ = clamped;
    // value_ is already updated here, so a listener that sets the same value again returns early.
    if (onValueChanged_) onValueChanged_(value_);
}

void Slider::SetValueWithoutNotify(float value) { value_ = Clamp(value); }

float Slider::normalizedValue() const {
    // An empty range would divide by zero.
    if (maxValue_ == minValue_) return 0;
    return (value_ - minValue_) / (maxValue_ - minValue_);
}

void Slider::SetNormalizedValue(float value) { SetValue(minValue_ + (maxValue_ - minValue_) * value); }

}  // namespace engine
