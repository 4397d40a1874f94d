#pragma once
// Input state of the current frame, fed by injection: tests and the
// executable's drivers inject key presses, touches, mouse buttons and
// accelerometer readings; the frame loop's input step makes what was
// injected since the previous frame the current frame's state.
// Injection is thread-safe; reads are main-thread only.
#include <string_view>
#include <vector>

#include "engine/Math.h"

namespace engine {

enum class KeyCode {
    None = 0,
    Backspace = 8,
    Tab = 9,
    Return = 13,
    Escape = 27,  // the back key on Android
    Space = 32,
    Alpha0 = 48,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    A = 97,
    B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    UpArrow = 273,
    DownArrow,
    RightArrow,
    LeftArrow,
    F1 = 282,
    Menu = 319,
    Mouse0 = 323,
    Mouse1,
    Mouse2,
};

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position{};
    Vector2 deltaPosition{};
    TouchPhase phase = TouchPhase::Began;
    int tapCount = 1;
};

class Input {
public:
    // Went down / up during this frame; held since its down until its up.
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    static bool GetKey(KeyCode key);
    static bool anyKeyDown();
    // Virtual buttons by name: "Submit" (Return) and "Cancel" (Escape) went
    // down this frame; any other name is false.
    static bool GetButtonDown(std::string_view buttonName);

    // Touches of this frame, in injection order.
    static int touchCount();
    static Touch GetTouch(int index);  // throws std::out_of_range
    static const std::vector<Touch>& touches();
    static bool multiTouchEnabled();
    static void SetMultiTouchEnabled(bool enabled);

    static Vector3 acceleration();
    // The pointer: the first touch of the latest frame that had touches, or
    // the mouse where it was injected last, whichever came later.
    static Vector3 mousePosition();
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static bool GetMouseButton(int button);

    // Injection: takes effect at the next frame's input step.
    static void InjectKeyDown(KeyCode key);
    static void InjectKeyUp(KeyCode key);
    // Without multi-touch only the first touch of a frame is kept.
    static void InjectTouch(const Touch& touch);
    static void InjectMouseButton(int button, bool down, Vector2 position);
    static void SetAcceleration(Vector3 acceleration);

    // Clears all state and pending injections (tests).
    static void Reset();
    // The frame loop's input step.
    static void BeginFrame();
};

}  // namespace engine
