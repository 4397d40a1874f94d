#pragma once
// SpinWheel: turns its object around z like a prize wheel. RotateUp asks for
// a spin that stops on segment itemIndex of itemNum equal segments; the spin
// starts on the next frame, lasts randomTime seconds (drawn once, 6 or 7,
// when the owner left it 0) divided by speed, makes that many whole turns
// along an ease curve (one of animationCurves at random, or the default
// curve when there are none) and calls back once when it stops.
//
// Either way round the wheel stops with the requested segment where a
// clockwise spin puts it: z = -(360 / itemNum * itemIndex), modulo whole
// turns, whatever the start angle. A spin keeps the callback it started
// with; a RotateUp during a spin asks for the next one with its own
// callback. Zero or fewer segments are refused with an error log.
// Main thread only; the callback may ask for another spin.
#include <functional>
#include <vector>

#include "engine/AnimationCurve.h"
#include "engine/Component.h"
#include "engine/Routine.h"

namespace tideshell {

class SpinWheel final : public engine::Behaviour {
    ENGINE_COMPONENT(SpinWheel, engine::Behaviour)
public:
    using Callback = std::function<void()>;
    SpinWheel() = default;

    // The default ease: (0, 0, 0, 0), (0.5, 0.5, 1, 1), (1, 1, 0, 0).
    static engine::AnimationCurve DefaultCurve();

    void RotateUp(int itemNum, int itemIndex, bool cw, Callback callback);
    // angle brought into -360 .. 360 by whole turns.
    static float GetFitAngle(float angle);
    // The z angle the spin wrote last, unwrapped (the rotation itself keeps
    // it modulo 360).
    float currentAngle() const { return currentAngle_; }

    std::vector<engine::AnimationCurve> animationCurves;
    bool Spinning = false;
    float anglePerItem = 0;
    int itemNumber = 0;
    bool rotateCommand = false;
    int targetItemIndex = 0;
    bool CW = true;
    Callback EndCallBack;
    int randomTime = 0;
    float speed = 1;

    static void DescribeType(engine::ComponentTypeBuilder<SpinWheel>& type) {
        type.Field("animationCurves", &SpinWheel::animationCurves)
            .Field("CW", &SpinWheel::CW)
            .Field("randomTime", &SpinWheel::randomTime)
            .Field("speed", &SpinWheel::speed);
    }

protected:
    void Start() override;
    void Update() override;

private:
    engine::Routine Spin(float duration, float totalAngle, Callback callback);
    float currentAngle_ = 0;
};

}  // namespace tideshell
