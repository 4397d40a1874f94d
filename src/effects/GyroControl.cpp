/*
 * Turns accelerometer readings into a smoothed rotation and draws a panel for tuning it live.
 * LateUpdate moves RotateX and RotateY towards their goals and builds the target's rotation from
 * them, so these two fields, not the transform, carry the state between frames. The panel's
 * callback is registered in OnEnable and writes the same public fields that LateUpdate reads, so
 * an edit takes effect without further steps.
 */
#include "effects/GyroControl.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>

#include "engine/Application.h"
#include "engine/Input.h"
#include "engine/Time.h"
#include "engine/Transform.h"

namespace tideshell {
namespace {

// The clamp on t stops overshoot: at factor 5 a 0.02 s frame covers 0.1 of the gap, and any frame
// of 0.2 s or longer lands exactly on the goal.
float Lerp(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }

std::string Text(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// One tuning row: the label with the value, a text field whose text becomes
// the value when it reads as a number, and a slider.
void TuningRow(float x, float y, const char* label, float& value) {
    using engine::ImmediateGui;
    ImmediateGui::Label({x, y, 200, 40}, label + Text(value));
    const std::string typed = ImmediateGui::TextField({x + 100, y, 200, 40}, Text(value));
    float parsed = 0;
    const auto [end, error] = std::from_chars(typed.data(), typed.data() + typed.size(), parsed);
    // The whole text must parse: "12" is taken, while "12x" or an empty field leaves value as it
    // was.
    if (error == std::errc() && end == typed.data() + typed.size()) value = parsed;
    value = ImmediateGui::HorizontalSlider({x + 400, y, 200, 40}, value, 0, 100);
}

}  // namespace

void GyroControl::DescribeType(engine::ComponentTypeBuilder<GyroControl>& type) {
    type.Field("target", &GyroControl::target)
        .Field("maxOffsetX", &GyroControl::maxOffsetX)
        .Field("maxOffsetY", &GyroControl::maxOffsetY)
        .Field("lerpFactorX", &GyroControl::lerpFactorX)
        .Field("lerpFactorY", &GyroControl::lerpFactorY)
        .Field("speedx", &GyroControl::speedx)
        .Field("speedy", &GyroControl::speedy)
        .Field("UseRotateY", &GyroControl::UseRotateY)
        .Field("UseRotateX", &GyroControl::UseRotateX)
        .Field("OpenGyro", &GyroControl::OpenGyro);
}

float GyroControl::GetX() { return engine::Input::acceleration().x; }
float GyroControl::GetY() { return engine::Input::acceleration().y; }

// The fallback lets the panel work on the own object while target is still empty, as before Start.
engine::Ref<engine::GameObject> GyroControl::Target() const { return target ? target : gameObject(); }

void GyroControl::ResetCamera() { Target()->transform()->SetEulerAngles({-0.188f, 180, 0}); }

void GyroControl::OnEnable() {
    // The callback captures this, so drawer_ must be reset before the object goes away; OnDisable
    // does that.
    drawer_ = engine::ImmediateGui::AddDrawer("GyroControl", [this] { OnGUI(); });
}

void GyroControl::Start() {
    if (!target) target = gameObject();
    RotateY = 0;
}

void GyroControl::LateUpdate() {
    if (!OpenGyro || !target) return;
    const engine::Vector3 acceleration = engine::Input::acceleration();
    const float dt = engine::Time::deltaTime();
    if (UseRotateX) {
        // With speedx 1 and maxOffsetX 10, a reading of 0.5 gives a goal of 5, and 1.5 gives 15,
        // held at 10. maxOffsetX must not be negative, since std::clamp needs its lower bound no
        // higher than the upper.
        const float goal = std::clamp(acceleration.y * speedx * maxOffsetX, -maxOffsetX, maxOffsetX);
        RotateX = Lerp(RotateX, goal, dt * lerpFactorX);
    }
    if (UseRotateY) {
        const float goal = std::clamp(acceleration.x * speedy * maxOffsetY, -maxOffsetY, maxOffsetY);
        RotateY = Lerp(RotateY, goal, dt * lerpFactorY);
    }
    // An axis that is switched off keeps its last angle here.
    target->transform()->SetEulerAngles({RotateX, 180 - RotateY, 0});
}

void GyroControl::OnGUI() {
    if (!Show) return;
    using engine::ImmediateGui;
    const float x = static_cast<float>(engine::Screen::width()) / 4;
    // y runs down the panel, and hidden rows take no space: the UseRotateY toggle sits at 260 with
    // the X rows open and at 110 without them.
    float y = 10;
    if (ImmediateGui::Button({x, y, 200, 40}, "Reset")) ResetCamera();
    y += 50;
    UseRotateX = ImmediateGui::Toggle({x, y, 200, 40}, UseRotateX, "UseRotateX");
    y += 50;
    if (UseRotateX) {
        TuningRow(x, y, "maxOffsetX:", maxOffsetX);
        TuningRow(x, y += 50, "lerpFactorX:", lerpFactorX);
        TuningRow(x, y += 50, "speedx:", speedx);
        y += 50;
    }
    UseRotateY = ImmediateGui::Toggle({x, y, 200, 40}, UseRotateY, "UseRotateY");
    y += 50;
    if (UseRotateY) {
        TuningRow(x, y, "maxOffsetY:", maxOffsetY);
        TuningRow(x, y += 50, "lerpFactorY:", lerpFactorY);
        TuningRow(x, y += 50, "speedy:", speedy);
        y += 50;
    }
    const engine::Vector3 euler = Target()->transform()->eulerAngles();
    ImmediateGui::Label({x, y, 200, 40}, "eulerAngles:" + engine::ToString(euler));
    ImmediateGui::Label({x, y + 30, 200, 40}, "Input.acceleration:" + engine::ToString(engine::Input::acceleration()));
}

}  // namespace tideshell
