#pragma once
// AnimationCurve: a curve through keys (time, value, in- and out-tangent),
// evaluated piecewise as a cubic Hermite spline. Before the first key and
// after the last the curve holds their values; a curve without keys reads 0.
// Keys are kept sorted by time. In templates a curve is
// {"keys": [{"time": 0, "value": 0, "inTangent": 0, "outTangent": 1}, ...]}.
#include <vector>

#include "engine/Fields.h"

namespace engine {

struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;

    static void DescribeRecord(RecordBuilder<Keyframe>& record) {
        record.Field("time", &Keyframe::time)
            .Field("value", &Keyframe::value)
            .Field("inTangent", &Keyframe::inTangent)
            .Field("outTangent", &Keyframe::outTangent);
    }
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) { Sort(); }

    float Evaluate(float time) const;
    const std::vector<Keyframe>& keys() const { return keys_; }
    int length() const { return static_cast<int>(keys_.size()); }
    void AddKey(Keyframe key);

    static void DescribeRecord(RecordBuilder<AnimationCurve>& record) { record.Field("keys", &AnimationCurve::keys_); }

private:
    void Sort();
    std::vector<Keyframe> keys_;
};

}  // namespace engine
