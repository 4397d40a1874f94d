/*
 * Serves time values from the state held in the World, fetched afresh on each call. Inside a fixed
 * step, deltaTime and time switch to their fixed counterparts, so the same calls fit both kinds of
 * step. Nothing here advances a frame; the setters only check and store.
 */
#include "engine/Time.h"

#include <stdexcept>

#include "engine/Clock.h"
#include "engine/detail/World.h"

namespace engine {
namespace {
detail::TimeState& T() { return detail::World::Get().time; }
}  // namespace

float Time::deltaTime() { return T().inFixedStep ? T().fixedDeltaTime : T().deltaTime; }
float Time::unscaledDeltaTime() { return T().unscaledDeltaTime; }
float Time::time() { return static_cast<float>(T().inFixedStep ? T().fixedTime : T().time); }
double Time::timeAsDouble() { return T().inFixedStep ? T().fixedTime : T().time; }
float Time::unscaledTime() { return static_cast<float>(T().unscaledTime); }
float Time::realtimeSinceStartup() { return static_cast<float>(realtimeSinceStartupAsDouble()); }
// Reads the clock on each call, so it moves on within a frame, unlike the stored values.
double Time::realtimeSinceStartupAsDouble() { return Clock::Current().Seconds() - T().startSeconds; }
float Time::fixedDeltaTime() { return T().fixedDeltaTime; }
void Time::SetFixedDeltaTime(float seconds) {
    // Written as a negated comparison so that NaN is refused too.
    if (!(seconds > 0)) throw std::invalid_argument("fixedDeltaTime must be positive");
    T().fixedDeltaTime = seconds;
}
float Time::fixedTime() { return static_cast<float>(T().fixedTime); }
float Time::maximumDeltaTime() { return T().maximumDeltaTime; }
void Time::SetMaximumDeltaTime(float seconds) {
    if (!(seconds > 0)) throw std::invalid_argument("maximumDeltaTime must be positive");
    T().maximumDeltaTime = seconds;
}
long long Time::frameCount() { return T().frameCount; }
float Time::timeScale() { return T().timeScale; }
void Time::SetTimeScale(float scale) {
    // Zero is accepted; NaN fails the comparison and throws.
    if (!(scale >= 0)) throw std::invalid_argument("timeScale must not be negative");
    T().timeScale = scale;
}
bool Time::inFixedTimeStep() { return T().inFixedStep; }

}  // namespace engine
