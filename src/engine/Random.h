#pragma once
// Seedable pseudo-random numbers for scripts and effects: one generator for
// the process, seeded from the clock at start; InitState makes a run
// repeatable. Main thread only.
#include <cstdint>

#include "engine/Math.h"

namespace engine {

class Random {
public:
    static void InitState(std::int32_t seed);
    // Uniform in [0, 1).
    static float value();
    // Uniform between min and max (the bounds may come in either order).
    static float Range(float min, float max);
    // Uniform in [min, max): max itself is never answered; min when max <= min.
    static std::int32_t Range(std::int32_t min, std::int32_t max);
    // Uniform in the ball, the disc, on the sphere of radius 1.
    static Vector3 insideUnitSphere();
    static Vector2 insideUnitCircle();
    static Vector3 onUnitSphere();
};

}  // namespace engine
