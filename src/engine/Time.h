#pragma once
// Frame times, advanced once per frame by the frame loop from the installed
// Clock (engine::Clock::Current). Main thread only.
//   unscaledDeltaTime  real seconds since the previous frame, at most
//                      maximumDeltaTime
//   deltaTime          unscaledDeltaTime * timeScale (fixedDeltaTime inside
//                      FixedUpdate)
//   time               sum of deltaTime; unscaledTime the sum of unscaled ones
//   realtimeSinceStartup   clock seconds since start (or the last reset)
//   frameCount         frames begun so far (1 during the first frame)
namespace engine {

class Time {
public:
    static float deltaTime();
    static float unscaledDeltaTime();
    static float time();
    static double timeAsDouble();
    static float unscaledTime();
    static float realtimeSinceStartup();
    static double realtimeSinceStartupAsDouble();
    static float fixedDeltaTime();
    static void SetFixedDeltaTime(float seconds);  // must be > 0
    static float fixedTime();
    static float maximumDeltaTime();
    static void SetMaximumDeltaTime(float seconds);
    static long long frameCount();
    static float timeScale();
    static void SetTimeScale(float scale);  // >= 0
    static bool inFixedTimeStep();
};

}  // namespace engine
