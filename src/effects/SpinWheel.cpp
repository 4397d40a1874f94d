/*
 * Turns a stored spin request into a routine that writes the object's local z angle each frame.
 * RotateUp only records the request, and a second call before it is picked up replaces the first,
 * callback included. Update takes it when no spin is running, moves the callback out and starts
 * Spin, which keeps Spinning set until the last angle is placed. Spinning drops before the
 * callback runs, so a spin requested there is not blocked.
 */
#include "effects/SpinWheel.h"

#include <cmath>

#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/Transform.h"

namespace tideshell {

engine::AnimationCurve SpinWheel::DefaultCurve() {
    return engine::AnimationCurve({{0, 0, 0, 0}, {0.5f, 0.5f, 1, 1}, {1, 1, 0, 0}});
}

float SpinWheel::GetFitAngle(float angle) {
    while (angle > 360) angle -= 360;
    while (angle < -360) angle += 360;
    return angle;
}

void SpinWheel::RotateUp(int itemNum, int itemIndex, bool cw, Callback callback) {
    if (itemNum <= 0) {
        engine::Log::Error("SpinWheel: a wheel of " + std::to_string(itemNum) + " segments cannot spin; the spin is refused");
        return;
    }
    itemNumber = itemNum;
    targetItemIndex = itemIndex;
    EndCallBack = std::move(callback);
    CW = cw;
    anglePerItem = 360.0f / static_cast<float>(itemNum);
    rotateCommand = true;
}

void SpinWheel::Start() {
    Spinning = false;
    if (animationCurves.empty()) animationCurves.push_back(DefaultCurve());
}

void SpinWheel::Update() {
    if (!rotateCommand || Spinning) return;
    if (randomTime == 0) randomTime = engine::Random::Range(6, 8);
    rotateCommand = false;
    const float time = static_cast<float>(randomTime);
    Callback callback = std::move(EndCallBack);
    EndCallBack = nullptr;
    StartRoutine(Spin(time, anglePerItem * static_cast<float>(targetItemIndex) + time * 360.0f, std::move(callback)));
}

engine::Routine SpinWheel::Spin(float duration, float totalAngle, Callback callback) {
    Spinning = true;
    float timer = 0;
    const float start = transform()->localEulerAngles().z;
    float total = 0;
    float direction = -1;
    if (CW) {
        // Adding the start angle cancels it at the stop. With 8 segments, index 2, 6 turns and
        // start 30, totalAngle is 2250 and total 2280, so the wheel ends at 30 - 2280 = -2250,
        // which is -90 modulo whole turns.
        total = totalAngle + GetFitAngle(start);
    } else {
        // Counter-clockwise the turns run the other way: the segment's place
        // is reached by the part of a turn that lands on -segment angle.
        const float segment = totalAngle - std::floor(totalAngle / 360.0f) * 360.0f;
        // For segment 90 and start 30 the remainder is -120, made positive as 240. With 6 turns
        // the total is 2400 and the stop 2430, which is again -90 modulo whole turns.
        float rest = std::fmod(-segment - start, 360.0f);
        if (rest < 0) rest += 360.0f;
        total = totalAngle - segment + rest;
        direction = 1;
    }
    const auto& curves = animationCurves.empty() ? std::vector<engine::AnimationCurve>{DefaultCurve()} : animationCurves;
    const engine::AnimationCurve curve = curves[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(curves.size())))];
    auto place = [this](float angle) {
        currentAngle_ = angle;
        engine::Vector3 euler = transform()->localEulerAngles();
        euler.z = angle;
        transform()->SetLocalEulerAngles(euler);
    };
    while (timer < duration) {
        place(start + total * curve.Evaluate(timer / duration) * direction);
        timer += engine::Time::deltaTime() * speed;
        co_await engine::NextFrame{};
    }
    // The loop ends without sampling the curve at 1, so the exact stop is written here, whatever
    // the curve's last value.
    place(total * direction + start);
    Spinning = false;
    if (callback) callback();
}

}  // namespace tideshell
