/*
 * Runs each shake as a coroutine per camera and blends overlapping ones into a single view matrix.
 * The static functions forward to the shared Instance, whose DoShake overloads all end in
 * StartShakes, which starts DoShake_Internal for each listed camera. Each routine writes its own
 * ShakeState in states, then averages the camera's whole list and applies the result. shakeCount
 * tells a routine whether it is the camera's last and must restore the matrix. Cancels stop the
 * routines from outside, so they clear counts and states themselves. shakeRect is one rectangle
 * shared by the routines of all cameras.
 */
#include "effects/CameraShake.h"

#include <algorithm>
#include <cmath>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/ImmediateGui.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/Transform.h"

namespace tideshell {
namespace {

using engine::Matrix4x4;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

// 2 pi in single precision: a cycle is complete once the angle passes it.
constexpr float kCycle = 6.2831855f;

// Camera space looks down -z.
Matrix4x4 FlipZ(Vector3 position = Vector3::zero(), Quaternion rotation = Quaternion::identity()) {
    return Matrix4x4::TRS(position, rotation, {1, 1, -1});
}

// Clamping t keeps an overshooting last frame at b: Lerp(8, 0, 1.2) gives 0, not -1.6.
float Lerp(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }

}  // namespace

CameraShake::CameraShake() {
    // Room for ten cameras before a gradual cancel has to reallocate; longer lists still work.
    offsetCache.reserve(10);
    rotationCache.reserve(10);
}

// Lists the settings only. Running state such as shaking, states and shakeCount is left out, as
// are shakeRect and the caches.
void CameraShake::DescribeType(engine::ComponentTypeBuilder<CameraShake>& type) {
    type.Field("cameras", &CameraShake::cameras)
        .Field("numberOfShakes", &CameraShake::numberOfShakes)
        .Field("shakeAmount", &CameraShake::shakeAmount)
        .Field("rotationAmount", &CameraShake::rotationAmount)
        .Field("distance", &CameraShake::distance)
        .Field("speed", &CameraShake::speed)
        .Field("decay", &CameraShake::decay)
        .Field("guiShakeModifier", &CameraShake::guiShakeModifier)
        .Field("multiplyByTimeScale", &CameraShake::multiplyByTimeScale);
}

void CameraShake::OnDestroy() {
    // Routines die with the component: cameras must not keep a shaken matrix.
    for (const auto& cam : CamerasWithState())
        if (auto* camera = cam.Get()) camera->ResetWorldToCameraMatrix();
}

// Once m_Instance is set, the main camera is not consulted again. A newly added component starts
// with an empty cameras list, so its shakes do nothing until cameras are put there.
engine::Ref<CameraShake> CameraShake::Instance() {
    if (m_Instance) return m_Instance;
    auto camera = engine::Camera::main();
    if (!camera) return {};
    m_Instance = camera->gameObject()->AddComponent<CameraShake>();
    return m_Instance;
}

// Even this query goes through Instance and can therefore add the component to the main camera's
// object.
bool CameraShake::isShaking() {
    auto instance = Instance();
    return instance && instance->shaking;
}

bool CameraShake::isCancelling() {
    auto instance = Instance();
    return instance && instance->cancelling;
}

void CameraShake::Shake() {
    if (auto instance = Instance()) instance->DoShake();
}

void CameraShake::Shake(int shakes, Vector3 amount, Vector3 rotation, float dist, float spd, float dec, float gui,
                        bool byTimeScale) {
    if (auto instance = Instance()) instance->DoShake(shakes, amount, rotation, dist, spd, dec, gui, byTimeScale);
}

void CameraShake::Shake(Callback callback) {
    if (auto instance = Instance()) instance->DoShake(std::move(callback));
}

void CameraShake::Shake(int shakes, Vector3 amount, Vector3 rotation, float dist, float spd, float dec, float gui,
                        bool byTimeScale, Callback callback) {
    if (auto instance = Instance())
        instance->DoShake(shakes, amount, rotation, dist, spd, dec, gui, byTimeScale, std::move(callback));
}

void CameraShake::CancelShake() {
    if (auto instance = Instance()) instance->DoCancelShake();
}

void CameraShake::CancelShake(float time) {
    if (auto instance = Instance()) instance->DoCancelShake(time);
}

void CameraShake::BeginShakeGUI() {
    if (auto instance = Instance()) instance->DoBeginShakeGUI();
}
void CameraShake::EndShakeGUI() {
    if (auto instance = Instance()) instance->DoEndShakeGUI();
}
void CameraShake::BeginShakeGUILayout() {
    if (auto instance = Instance()) instance->DoBeginShakeGUILayout();
}
void CameraShake::EndShakeGUILayout() {
    if (auto instance = Instance()) instance->DoEndShakeGUILayout();
}

// The values follow the member order of ShakeParameters, with an empty seed first for StartShakes
// to fill. Several neighbours are plain floats, so swapping two of them would still compile.
CameraShake::ShakeParameters CameraShake::Defaults() const {
    return {{}, numberOfShakes, shakeAmount, rotationAmount, distance, speed, decay, guiShakeModifier,
            multiplyByTimeScale};
}

void CameraShake::DoShake() { StartShakes(Defaults(), {}); }

void CameraShake::DoShake(int shakes, Vector3 amount, Vector3 rotation, float dist, float spd, float dec, float gui,
                          bool byTimeScale) {
    StartShakes({{}, shakes, amount, rotation, dist, spd, dec, gui, byTimeScale}, {});
}

void CameraShake::DoShake(Callback callback) { StartShakes(Defaults(), callback); }

void CameraShake::DoShake(int shakes, Vector3 amount, Vector3 rotation, float dist, float spd, float dec, float gui,
                          bool byTimeScale, Callback callback) {
    StartShakes({{}, shakes, amount, rotation, dist, spd, dec, gui, byTimeScale}, callback);
}

// Draws one seed per call, so the cameras of one call swing in the same directions. With an empty
// cameras list no routine starts, and so neither the events nor the callback fire.
void CameraShake::StartShakes(const ShakeParameters& parameters, const Callback& callback) {
    ShakeParameters p = parameters;
    p.seed = engine::Random::insideUnitSphere();
    // A copy: a routine's first step may run callbacks that edit the list.
    const auto targets = cameras;
    for (const auto& cam : targets) StartRoutine(DoShake_Internal(p, cam, callback));
}

bool CameraShake::Listed(const engine::Ref<engine::Camera>& cam) const {
    return std::find(cameras.begin(), cameras.end(), cam) != cameras.end();
}

// Starts from the listed cameras and adds those known only from shakeCount or states, so a camera
// taken off the list during its shake still gets its matrix back. The result is a separate vector,
// which lets callers change the maps while walking it.
std::vector<engine::Ref<engine::Camera>> CameraShake::CamerasWithState() const {
    std::vector<engine::Ref<engine::Camera>> all = cameras;
    auto add = [&all](const engine::Ref<engine::Camera>& cam) {
        if (std::find(all.begin(), all.end(), cam) == all.end()) all.push_back(cam);
    };
    for (const auto& [cam, count] : shakeCount) add(cam);
    for (const auto& [cam, list] : states) add(cam);
    return all;
}

// The parameters are taken by value because the coroutine outlives the call: references to
// StartShakes' locals would dangle after the first suspension. Settings are therefore fixed at the
// start, and later edits to fields such as speed or decay do not touch a running shake. The
// cameras list is the exception, since Listed reads it at each step.
engine::Routine CameraShake::DoShake_Internal(ShakeParameters p, engine::Ref<engine::Camera> cam, Callback callback) {
    if (cancelling) co_await engine::NextFrame{};
    // The seed only picks the direction of each axis. A seed of (0.7, -0.2, 0.1) gives the signs
    // 1, -1 and -1.
    const float mod1 = p.seed.x > 0.5f ? 1.0f : -1.0f;
    const float mod2 = p.seed.y > 0.5f ? 1.0f : -1.0f;
    const float mod3 = p.seed.z > 0.5f ? 1.0f : -1.0f;
    // The flag is set before the event is raised, so a handler that starts another shake does not
    // raise the event again.
    if (!shaking) {
        shaking = true;
        cameraShakeStarted.Raise();
    }
    shakeCount[cam] += 1;

    engine::Ref<engine::Transform> cachedTransform = cam ? cam->transform() : engine::Ref<engine::Transform>();
    const float pixelWidth = cam ? GetPixelWidth(*cachedTransform, *cam) : 0.0f;
    int currentShakes = p.numberOfShakes;
    float shakeDistance = p.distance;
    float rotationStrength = 1;
    float startTime = engine::Time::time();
    // Read once, so a change of time scale during the shake does not alter its amplitude.
    const float scale = p.multiplyByTimeScale ? engine::Time::timeScale() : 1.0f;
    const float pixelScale = scale * pixelWidth * p.guiShakeModifier;
    const Vector3 start1 = Vector3::zero();
    const Quaternion startR = Quaternion::identity();
    const Vector2 start2 = Vector2::zero();
    // The routine and the list share this object: the routine updates it in place for the averages
    // and later finds it by pointer to erase it. The starting values given here are overwritten
    // before the first average that includes them.
    auto state = std::make_shared<ShakeState>(cachedTransform ? cachedTransform->position() : Vector3::zero(),
                                              cachedTransform ? cachedTransform->rotation() : Quaternion::identity(),
                                              Vector2{shakeRect.x, shakeRect.y});
    states[cam].push_back(state);

    // The default decay of 0.2 gives 0.8, so a distance of 0.1 becomes 0.08 after one cycle and
    // 0.064 after two. A decay of 1 or more gives 0.
    const float decayFactor = 1.0f - std::clamp(p.decay, 0.0f, 1.0f);
    while (true) {
        // A camera gone or taken off the list ends its shake like a finished one.
        const bool lost = !cam || !Listed(cam);
        // Tested before anything is applied, so zero shakes ends at once, with its events and
        // callback still run. A minimum counts only for a kind of motion that is in use: zero
        // shakeAmount or distance leaves a pure rotation running. With the defaults but a large
        // shake count, the distance passes its minimum after 21 cycles (0.1 * 0.8^21 is about
        // 0.0009), before the rotation does after 31.
        const bool ended = lost || currentShakes <= 0 ||
                           (checkForMinimumValues && !(p.rotationAmount == Vector3::zero()) &&
                            rotationStrength <= minRotationValue) ||
                           (checkForMinimumValues && !(p.shakeAmount == Vector3::zero()) && p.distance != 0 &&
                            shakeDistance <= minShakeValue);
        if (ended) {
            int& count = shakeCount[cam];
            count -= 1;
            // Other shakes still run on this camera, so only this state leaves the average and the
            // matrix stays under their control.
            if (count > 0) {
                auto& list = states[cam];
                std::erase(list, state);
            } else {
                count = 0;
                shaking = false;
                ResetState(cam);
                allCameraShakesCompleted.Raise();
            }
            // Runs after the count and the state are settled, so a callback that starts a new
            // shake finds consistent data.
            if (callback) callback();
            co_return;
        }

        const float angle = (engine::Time::time() - startTime) * p.speed;
        const float s = std::sin(angle), c = std::cos(angle);
        // x and z follow the sine and y the cosine, so y begins at full amplitude while x and z
        // begin at zero. With shakeAmount 1, distance 0.1 and scale 1, the offset stays within 0.1
        // on each axis.
        state->shakePosition = start1 + Vector3(s * mod1 * p.shakeAmount.x * shakeDistance * scale,
                                                c * mod2 * p.shakeAmount.y * shakeDistance * scale,
                                                s * mod3 * p.shakeAmount.z * shakeDistance * scale);
        state->shakeRotation = startR * Quaternion::Euler(c * mod1 * p.rotationAmount.x * rotationStrength * scale,
                                                          s * mod2 * p.rotationAmount.y * rotationStrength * scale,
                                                          c * mod3 * p.rotationAmount.z * rotationStrength * scale);
        // The same x and y swing as the position, negated and turned into pixels. Unlike the
        // position, it is not negated again by GetGeometricAvg.
        state->guiShakePosition = {start2.x - s * mod1 * p.shakeAmount.x * shakeDistance * pixelScale,
                                   start2.y - c * mod2 * p.shakeAmount.y * shakeDistance * pixelScale};

        const StateList& list = states[cam];
        const Vector3 pos = GetGeometricAvg(list, true);
        const Quaternion rot = NormalizeQuaternion(GetAvgRotation(list));
        // The transform's own inverse is applied first and the offset afterwards, in camera space.
        // With a zero offset and no rotation, this is just the transform's matrix with z flipped.
        cam->SetWorldToCameraMatrix(FlipZ(pos, rot) * cachedTransform->worldToLocalMatrix());
        const Vector3 gui = GetGeometricAvg(list, false);
        shakeRect.x = gui.x;
        shakeRect.y = gui.y;

        // At the default speed of 50 a cycle lasts about 0.126 seconds, so the default two cycles
        // take about a quarter of a second. The clock restarts at the current frame, which drops
        // any overshoot, so the angle begins again from 0.
        if (angle > kCycle) {
            startTime = engine::Time::time();
            shakeDistance *= decayFactor;
            rotationStrength *= decayFactor;
            currentShakes -= 1;
        }
        co_await engine::NextFrame{};
    }
}

// Clears the camera's state list but keeps its key in states, so CamerasWithState goes on
// including that camera.
void CameraShake::ResetState(const engine::Ref<engine::Camera>& cam) {
    if (auto* camera = cam.Get()) camera->ResetWorldToCameraMatrix();
    shakeRect.x = 0;
    shakeRect.y = 0;
    states[cam].clear();
}

// A gradual cancel already under way is left to finish. Stopped routines never reach their own
// ending step, which is why the counts and states are cleared here by hand.
void CameraShake::DoCancelShake() {
    if (!shaking || cancelling) return;
    shaking = false;
    StopAllRoutines();
    for (const auto& cam : CamerasWithState()) {
        if (auto it = shakeCount.find(cam); it != shakeCount.end()) it->second = 0;
        ResetState(cam);
    }
}

void CameraShake::DoCancelShake(float time) {
    if (!shaking || cancelling) return;
    // The old routines must stop first: the other order would stop the new reset routine as well.
    // shaking stays true until that routine finishes.
    StopAllRoutines();
    StartRoutine(DoResetState(CamerasWithState(), time));
}

// Captures where each camera stands, drops the shake states, then blends back over time. The
// caches are filled in the order of cams, so the same index fits all three vectors. With a time of
// 0 or less the loop is skipped, which also avoids the division, and the cameras are reset at
// once.
engine::Routine CameraShake::DoResetState(std::vector<engine::Ref<engine::Camera>> cams, float time) {
    offsetCache.clear();
    rotationCache.clear();
    for (const auto& cam : cams) {
        Vector3 offset;
        Quaternion rotation;
        if (auto* camera = cam.Get()) {
            // Multiplying by the inverse of the world-to-local matrix cancels the transform's part
            // and leaves the shake alone, whose fourth column is the position offset.
            const Matrix4x4 m = camera->worldToCameraMatrix() * camera->transform()->worldToLocalMatrix().inverse();
            offset = {m(0, 3), m(1, 3), m(2, 3)};
            rotation = QuaternionFromMatrix(m.inverse() * FlipZ());
        }
        // A camera that is gone still gets an entry, or the later indexes would shift.
        offsetCache.push_back(offset);
        rotationCache.push_back(rotation);
        if (auto it = shakeCount.find(cam); it != shakeCount.end()) it->second = 0;
        states[cam].clear();
    }
    float t = 0;
    const float x0 = shakeRect.x, y0 = shakeRect.y;
    cancelling = true;
    while (t < time) {
        const float share = t / time;
        for (std::size_t i = 0; i < cams.size(); ++i) {
            // Set before the camera test, so the UI offset glides home even if a camera has gone.
            // From 8 pixels with a time of 0.5, after 0.1 seconds the share is 0.2 and x is 6.4.
            shakeRect.x = Lerp(x0, 0, share);
            shakeRect.y = Lerp(y0, 0, share);
            auto* camera = cams[i].Get();
            if (!camera) continue;
            const Vector3 offset = Vector3::Lerp(offsetCache[i], Vector3::zero(), share);
            const Quaternion rot = Quaternion::Slerp(rotationCache[i], camera->transform()->rotation(), share);
            camera->SetWorldToCameraMatrix(FlipZ(offset, rot) * camera->transform()->worldToLocalMatrix());
        }
        t += engine::Time::deltaTime();
        co_await engine::NextFrame{};
    }
    for (const auto& cam : cams)
        if (auto* camera = cam.Get()) camera->ResetWorldToCameraMatrix();
    shakeRect.x = 0;
    shakeRect.y = 0;
    shaking = false;
    cancelling = false;
}

void CameraShake::SampleShake(float shakeStrength, float rate, float shakeTime) {
    StartRoutine(ShakeCamera(shakeStrength, rate, shakeTime));
}

// Runs on t, the elapsed share of shakeTime, so rate is in radians over the whole jiggle rather
// than per second. Each frame adds to the current local position, and the drift this builds up is
// undone by restore.
engine::Routine CameraShake::ShakeCamera(float shakeStrength, float rate, float shakeTime) {
    // Puts the object back where it was, also when the routine is stopped.
    struct Restore {
        engine::Ref<engine::Transform> transform;
        Vector3 position;
        ~Restore() {
            if (auto* t = transform.Get()) t->SetLocalPosition(position);
        }
    } restore{transform(), transform()->localPosition()};
    // A request for 5 seconds runs for 2. A time of 0 never enters the loop, so the step computed
    // from it goes unused.
    shakeTime = std::min(shakeTime, 2.0f);
    float t = 0;
    const float end = engine::Time::time() + shakeTime;
    const float step = 1.0f / shakeTime;
    while (engine::Time::time() < end) {
        // For shakeTime 0.5 the step is 2, so a frame of 0.02 seconds adds 0.04 and a strength of
        // 1 falls to 0.96.
        t += engine::Time::deltaTime() * step;
        const float amplitude = Lerp(shakeStrength, 0, t);
        transform()->SetLocalPosition(transform()->localPosition() +
                                      Vector3(std::sin(rate * t), std::cos(rate * t), 0) * amplitude);
        co_await engine::NextFrame{};
    }
}

// Position offsets of 0.1 and 0.3 on x average to -0.2.
Vector3 CameraShake::GetGeometricAvg(const StateList& list, bool position) {
    if (list.empty()) return Vector3::zero();
    Vector3 sum;
    for (const auto& state : list)
        sum = sum + (position ? -state->shakePosition : Vector3(state->guiShakePosition.x, state->guiShakePosition.y, 0));
    return sum / static_cast<float>(list.size());
}

Quaternion CameraShake::GetAvgRotation(const StateList& list) {
    if (list.empty()) return Quaternion::identity();
    Quaternion q{0, 0, 0, 0};
    for (const auto& state : list) {
        const Quaternion r = state->shakeRotation;
        // q and -q describe the same rotation, so each one is flipped to the side of the running
        // sum before it is added; otherwise near-equal rotations could cancel out. The first is
        // always subtracted, since its dot product with the zero sum is 0, which leaves the
        // rotation unchanged.
        const float sign = Quaternion::Dot(q, r) > 0 ? 1.0f : -1.0f;
        q = {q.x + sign * r.x, q.y + sign * r.y, q.z + sign * r.z, q.w + sign * r.w};
    }
    const float m = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (m > 0.0001f) return {q.x / m, q.y / m, q.z / m, q.w / m};
    // The sum has almost cancelled out and has no usable direction, so the first rotation stands
    // in.
    return list.front()->shakeRotation;
}

float CameraShake::GetPixelWidth(const engine::Transform& t, const engine::Camera& c) {
    const Vector3 p = t.position();
    Vector3 s = c.WorldToScreenPoint(p - t.TransformDirection(Vector3::forward()) * 0.01f);
    // Moves one pixel down, or up when the point is at or below the bottom edge: 540 becomes 539
    // and 0 becomes 1.
    s.y = s.y > 0 ? s.y - 1 : s.y + 1;
    const Vector3 w = c.ScreenToWorldPoint(s);
    const float length = (t.InverseTransformPoint(p) - t.InverseTransformPoint(w)).magnitude();
    // A degenerate projection (zero-size screen) would give an infinite offset.
    return length > 1e-12f && std::isfinite(length) ? 1.0f / length : 0.0f;
}

// Only the size is refreshed; x and y belong to the running shake.
void CameraShake::CheckShakeRect() {
    const auto width = static_cast<float>(engine::Screen::width());
    const auto height = static_cast<float>(engine::Screen::height());
    if (shakeRect.width != width || shakeRect.height != height) {
        shakeRect.width = width;
        shakeRect.height = height;
    }
}

// Each begin needs its matching end, and the group and area pairs must not be mixed.
void CameraShake::DoBeginShakeGUI() {
    CheckShakeRect();
    engine::ImmediateGui::BeginGroup(shakeRect);
}

void CameraShake::DoEndShakeGUI() { engine::ImmediateGui::EndGroup(); }

void CameraShake::DoBeginShakeGUILayout() {
    CheckShakeRect();
    engine::ImmediateGui::BeginArea(shakeRect);
}

void CameraShake::DoEndShakeGUILayout() { engine::ImmediateGui::EndArea(); }

Quaternion CameraShake::QuaternionFromMatrix(const Matrix4x4& m) {
    return Quaternion::LookRotation({m(0, 2), m(1, 2), m(2, 2)}, {m(0, 1), m(1, 1), m(2, 1)});
}

// A zero quaternion has no direction and becomes identity instead of dividing by zero.
Quaternion CameraShake::NormalizeQuaternion(Quaternion q) {
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (length <= 0) return Quaternion::identity();
    return {q.x / length, q.y / length, q.z / length, q.w / length};
}

}  // namespace tideshell
