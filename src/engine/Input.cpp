/*
 * Collects injected input and turns it, once per frame, into the state the queries read. Injectors
 * append to the pending members under the mutex; BeginFrame takes those over and folds them into
 * the current key sets, touches, pointer and acceleration. The queries read that current side
 * without locking, so they belong on the thread that runs BeginFrame. Mouse buttons travel through
 * the same key sets as keyboard keys.
 */
#include "engine/Input.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <stdexcept>

namespace engine {
namespace {

struct KeyEvent {
    int code;
    bool down;
};

struct State {
    std::mutex mutex;  // guards the pending members
    std::vector<KeyEvent> pendingKeys;
    std::vector<Touch> pendingTouches;
    Vector3 pendingAcceleration{};
    Vector3 pendingMouse{};

    // held lasts across frames, while downNow and upNow are rebuilt by BeginFrame. A down and an
    // up of one key within a frame leave it in both downNow and upNow but not in held.
    std::set<int> held, downNow, upNow;
    std::vector<Touch> touches;
    Vector3 acceleration{};
    Vector3 mouse{};
    bool multiTouch = true;
};

State& S() {
    static State state;
    return state;
}

// Button 1 gives 323 + 1 = 324, which is KeyCode::Mouse1, so GetKey(KeyCode::Mouse1) and
// GetMouseButton(1) answer alike.
int MouseCode(int button) { return static_cast<int>(KeyCode::Mouse0) + button; }

}  // namespace

bool Input::GetKeyDown(KeyCode key) { return S().downNow.count(static_cast<int>(key)) > 0; }

bool Input::GetButtonDown(std::string_view buttonName) {
    if (buttonName == "Submit") return GetKeyDown(KeyCode::Return);
    if (buttonName == "Cancel") return GetKeyDown(KeyCode::Escape);
    return false;
}
bool Input::GetKeyUp(KeyCode key) { return S().upNow.count(static_cast<int>(key)) > 0; }
bool Input::GetKey(KeyCode key) { return S().held.count(static_cast<int>(key)) > 0; }
bool Input::anyKeyDown() { return !S().downNow.empty(); }

int Input::touchCount() { return static_cast<int>(S().touches.size()); }
Touch Input::GetTouch(int index) {
    // The check comes before the cast, which would turn -1 into a huge index.
    if (index < 0 || index >= touchCount()) throw std::out_of_range("Index out of bounds.");
    return S().touches[static_cast<std::size_t>(index)];
}
// The reference is to the live vector, whose contents BeginFrame and Reset replace; copy it to
// keep touches longer than a frame.
const std::vector<Touch>& Input::touches() { return S().touches; }
bool Input::multiTouchEnabled() { return S().multiTouch; }
void Input::SetMultiTouchEnabled(bool enabled) { S().multiTouch = enabled; }

Vector3 Input::acceleration() { return S().acceleration; }
Vector3 Input::mousePosition() { return S().mouse; }
bool Input::GetMouseButtonDown(int button) { return S().downNow.count(MouseCode(button)) > 0; }
bool Input::GetMouseButtonUp(int button) { return S().upNow.count(MouseCode(button)) > 0; }
bool Input::GetMouseButton(int button) { return S().held.count(MouseCode(button)) > 0; }

void Input::InjectKeyDown(KeyCode key) {
    std::lock_guard lock(S().mutex);
    S().pendingKeys.push_back({static_cast<int>(key), true});
}

void Input::InjectKeyUp(KeyCode key) {
    std::lock_guard lock(S().mutex);
    S().pendingKeys.push_back({static_cast<int>(key), false});
}

void Input::InjectTouch(const Touch& touch) {
    std::lock_guard lock(S().mutex);
    S().pendingTouches.push_back(touch);
}

void Input::InjectMouseButton(int button, bool down, Vector2 position) {
    std::lock_guard lock(S().mutex);
    S().pendingKeys.push_back({MouseCode(button), down});
    // A release moves the pointer too, not just a press.
    S().pendingMouse = Vector3(position.x, position.y, 0);
}

void Input::SetAcceleration(Vector3 acceleration) {
    std::lock_guard lock(S().mutex);
    S().pendingAcceleration = acceleration;
}

void Input::Reset() {
    State& s = S();
    std::lock_guard lock(s.mutex);
    s.pendingKeys.clear();
    s.pendingTouches.clear();
    s.pendingAcceleration = {};
    s.pendingMouse = {};
    s.held.clear();
    s.downNow.clear();
    s.upNow.clear();
    s.touches.clear();
    s.acceleration = {};
    s.mouse = {};
    s.multiTouch = true;
}

void Input::BeginFrame() {
    State& s = S();
    std::vector<KeyEvent> keys;
    std::vector<Touch> touches;
    {
        std::lock_guard lock(s.mutex);
        // Swapping empties the pending vectors and keeps the lock short; events injected from here
        // on wait for the next frame.
        keys.swap(s.pendingKeys);
        touches.swap(s.pendingTouches);
        // Copied, not cleared: without a new reading the last one stays in force.
        s.acceleration = s.pendingAcceleration;
        s.mouse = s.pendingMouse;
    }
    s.downNow.clear();
    s.upNow.clear();
    for (const auto& k : keys) {
        if (k.down) {
            // A press while held counts as a new press: injectors need not
            // pair every down with an up.
            s.held.insert(k.code);
            s.downNow.insert(k.code);
        } else if (s.held.erase(k.code)) {
            // Reached only if the key was held, so a stray up reports nothing.
            s.upNow.insert(k.code);
        }
    }
    if (!s.multiTouch && touches.size() > 1) touches.resize(1);
    if (!touches.empty()) {
        // The primary touch moves the pointer, and it stays there after the
        // finger lifts, as on a device.
        const Vector2 primary = touches.front().position;
        s.mouse = Vector3(primary.x, primary.y, 0);
        // Written back because the next BeginFrame copies pendingMouse again; otherwise the
        // pointer would jump back to the last mouse position.
        std::lock_guard lock(s.mutex);
        s.pendingMouse = s.mouse;
    }
    s.touches = std::move(touches);
}

}  // namespace engine
