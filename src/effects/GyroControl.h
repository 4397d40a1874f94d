#pragma once
// GyroControl (scripts: Launch.Lua.GyroControl): tilts a target object (its
// own object unless set) a few degrees after the device's accelerometer,
// smoothed over time, for a parallax feeling. After every frame's updates,
// while OpenGyro is on and a target exists: the x tilt glides towards
// acceleration.y * speedx * maxOffsetX and the y turn towards
// acceleration.x * speedy * maxOffsetY (each limited to its maximum, at
// lerpFactor per second), and the target's world rotation becomes Euler
// (RotateX, 180 - RotateY, 0), also when both axes are switched off.
// With the class-level Show on, a tuning panel is drawn by the
// immediate-mode GUI pass. Main thread only.
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/ImmediateGui.h"

namespace tideshell {

class GyroControl : public engine::Behaviour {
    ENGINE_COMPONENT(GyroControl, engine::Behaviour)
public:
    static inline bool Show = false;

    engine::Ref<engine::GameObject> target;
    float maxOffsetX = 10;
    float maxOffsetY = 10;
    float lerpFactorX = 5;
    float lerpFactorY = 5;
    float speedx = 1;
    float speedy = 1;
    bool UseRotateY = true;
    bool UseRotateX = true;
    float RotateX = 0;
    float RotateY = 0;
    // Kept for the panel; the behaviour does not read them.
    float SliderX = 0;
    float SliderY = 0;
    bool OpenGyro = true;

    // The target's world rotation to Euler (-0.188, 180, 0).
    void ResetCamera();
    // The device acceleration's x and y, in g.
    static float GetX();
    static float GetY();

    static void DescribeType(engine::ComponentTypeBuilder<GyroControl>& type);

protected:
    void OnEnable() override;
    void OnDisable() override { drawer_.Reset(); }
    void Start() override;
    void LateUpdate() override;

private:
    engine::Ref<engine::GameObject> Target() const;
    void OnGUI();

    engine::ImmediateGui::DrawerHandle drawer_;
};

}  // namespace tideshell
