#pragma once
// CameraShake (scripts: BasicLib.CameraShake): shakes cameras for a short
// time without moving their objects. Every frame of a shake, each shaken
// camera's world-to-camera matrix is set to its transform's own matrix
// combined with a position and rotation offset that follow a sine/cosine
// pattern at `speed` radians per second and lose `decay` of their amplitude
// after every cycle of 2 pi / speed seconds; after numberOfShakes cycles (or
// once the amplitudes fall below the minimums) the shake ends and the
// camera's own matrix is restored when it was the camera's last shake.
// Overlapping shakes on one camera average their offsets. shakeRect follows
// the shake in pixels so that immediate-mode UI drawn inside it (between
// BeginShakeGUI and EndShakeGUI) shakes with the picture.
//
// One shake per call and camera runs as a timed routine of this component.
// A camera that is destroyed or leaves `cameras` during its shake ends that
// shake at its next step like a finished one (count, `shaking`, events and
// callback as usual). Each camera's screen offset uses its own pixel width.
// cameraShakeStarted is raised when a shake starts while none runs;
// allCameraShakesCompleted when the last shake of a camera ends (not on a
// cancel). Both cancels reset every camera that has shake state.
//
// Instance is the shared component (added to the main camera's object on
// first read); the class operations go through it, and do nothing when
// there is no main camera to carry it. Main thread only.
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Math.h"
#include "engine/Routine.h"

namespace tideshell {

class CameraShake : public engine::Behaviour {
    ENGINE_COMPONENT(CameraShake, engine::Behaviour)
public:
    using Callback = std::function<void()>;

    class ShakeState {
    public:
        ShakeState(engine::Vector3 position, engine::Quaternion rotation, engine::Vector2 guiPosition)
            : startPosition(position),
              startRotation(rotation),
              guiStartPosition(guiPosition),
              shakePosition(position),
              shakeRotation(rotation),
              guiShakePosition(guiPosition) {}
        engine::Vector3 startPosition;
        engine::Quaternion startRotation;
        engine::Vector2 guiStartPosition;
        engine::Vector3 shakePosition;
        engine::Quaternion shakeRotation;
        engine::Vector2 guiShakePosition;
    };
    using StateList = std::vector<std::shared_ptr<ShakeState>>;

    static constexpr bool checkForMinimumValues = true;
    static constexpr float minShakeValue = 0.001f;
    static constexpr float minRotationValue = 0.001f;

    CameraShake();

    std::vector<engine::Ref<engine::Camera>> cameras;
    int numberOfShakes = 2;
    engine::Vector3 shakeAmount{1, 1, 1};
    engine::Vector3 rotationAmount{1, 1, 1};
    float distance = 0.1f;
    float speed = 50;
    float decay = 0.2f;
    float guiShakeModifier = 1;
    bool multiplyByTimeScale = true;
    // x, y: the current screen offset; width, height: the display's resolution.
    engine::Rect shakeRect;
    bool shaking = false;
    bool cancelling = false;
    std::unordered_map<engine::Ref<engine::Camera>, StateList> states;
    std::unordered_map<engine::Ref<engine::Camera>, int> shakeCount;
    engine::Event<> cameraShakeStarted{"CameraShake.cameraShakeStarted"};
    engine::Event<> allCameraShakesCompleted{"CameraShake.allCameraShakesCompleted"};
    // Per camera, the offset and rotation captured when a gradual cancel begins.
    std::vector<engine::Vector3> offsetCache;
    std::vector<engine::Quaternion> rotationCache;

    static inline engine::Ref<CameraShake> m_Instance;

    static engine::Ref<CameraShake> Instance();
    static bool isShaking();
    static bool isCancelling();
    static void Shake();
    static void Shake(int numberOfShakes, engine::Vector3 shakeAmount, engine::Vector3 rotationAmount, float distance,
                      float speed, float decay, float guiShakeModifier, bool multiplyByTimeScale);
    static void Shake(Callback callback);
    static void Shake(int numberOfShakes, engine::Vector3 shakeAmount, engine::Vector3 rotationAmount, float distance,
                      float speed, float decay, float guiShakeModifier, bool multiplyByTimeScale, Callback callback);
    static void CancelShake();
    static void CancelShake(float time);
    static void BeginShakeGUI();
    static void EndShakeGUI();
    static void BeginShakeGUILayout();
    static void EndShakeGUILayout();

    // One shake per camera of `cameras`, all with the same random seed; the
    // callback (may be empty) runs once per camera when its shake ends.
    void DoShake();
    void DoShake(int numberOfShakes, engine::Vector3 shakeAmount, engine::Vector3 rotationAmount, float distance,
                 float speed, float decay, float guiShakeModifier, bool multiplyByTimeScale);
    void DoShake(Callback callback);
    void DoShake(int numberOfShakes, engine::Vector3 shakeAmount, engine::Vector3 rotationAmount, float distance,
                 float speed, float decay, float guiShakeModifier, bool multiplyByTimeScale, Callback callback);
    // At once: every routine of the component stops (SampleShake too) and the
    // cameras get their own matrices back. No event, no callback.
    void DoCancelShake();
    // Over time seconds: the offsets glide back to none, then as above.
    void DoCancelShake(float time);
    void DoBeginShakeGUI();
    void DoEndShakeGUI();
    void DoBeginShakeGUILayout();
    void DoEndShakeGUILayout();
    bool IsShaking() const { return shaking; }
    bool IsCancelling() const { return cancelling; }
    // Jiggles this object's local position for shakeTime seconds (at most
    // 2) with an amplitude falling from shakeStrength; it is put back where
    // it was when the jiggle ends or is stopped.
    void SampleShake(float shakeStrength, float rate, float shakeTime);

    // Position true: the mean negated position offset; false: the mean
    // screen offset (z 0). Zero for an empty list.
    static engine::Vector3 GetGeometricAvg(const StateList& states, bool position);
    // The mean rotation offset (identity for an empty list).
    static engine::Quaternion GetAvgRotation(const StateList& states);
    // Pixels per world unit at the camera's position, one pixel vertically
    // (0 when the projection gives no distance).
    static float GetPixelWidth(const engine::Transform& cachedTransform, const engine::Camera& cachedCamera);
    void CheckShakeRect();
    // The rotation looking along column 2 with column 1 as up.
    static engine::Quaternion QuaternionFromMatrix(const engine::Matrix4x4& m);
    static engine::Quaternion NormalizeQuaternion(engine::Quaternion q);

    static void DescribeType(engine::ComponentTypeBuilder<CameraShake>& type);

protected:
    void OnDestroy() override;

private:
    struct ShakeParameters {
        engine::Vector3 seed;
        int numberOfShakes;
        engine::Vector3 shakeAmount, rotationAmount;
        float distance, speed, decay, guiShakeModifier;
        bool multiplyByTimeScale;
    };
    ShakeParameters Defaults() const;
    void StartShakes(const ShakeParameters& parameters, const Callback& callback);
    engine::Routine DoShake_Internal(ShakeParameters p, engine::Ref<engine::Camera> cam, Callback callback);
    engine::Routine DoResetState(std::vector<engine::Ref<engine::Camera>> cams, float time);
    engine::Routine ShakeCamera(float shakeStrength, float rate, float shakeTime);
    void ResetState(const engine::Ref<engine::Camera>& cam);
    // The cameras of `cameras` and every camera with shake state.
    std::vector<engine::Ref<engine::Camera>> CamerasWithState() const;
    bool Listed(const engine::Ref<engine::Camera>& cam) const;
};

}  // namespace tideshell
