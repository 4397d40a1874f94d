/*
 * Takes its numbers from one shared generator, so each draw moves on the sequence that the next
 * caller sees. The shape functions build on the float Range and redraw until a point fits, so the
 * number of draws they use varies. A run repeats after InitState only if the same calls follow in
 * the same order.
 */
#include "engine/Random.h"

#include <chrono>
#include <cmath>
#include <random>

namespace engine {
namespace {

std::mt19937& Generator() {
    static std::mt19937 generator(
        static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    return generator;
}

// Uniform in [0, 1).
float Unit() { return std::uniform_real_distribution<float>(0.0f, 1.0f)(Generator()); }

}  // namespace

void Random::InitState(std::int32_t seed) { Generator().seed(static_cast<std::uint32_t>(seed)); }

float Random::value() { return Unit(); }

float Random::Range(float min, float max) { return min + (max - min) * Unit(); }

std::int32_t Random::Range(std::int32_t min, std::int32_t max) {
    // Comes before the draw because the distribution includes both ends and needs min <= max - 1.
    // It also keeps max - 1 from overflowing, and uses no draw.
    if (max <= min) return min;
    return std::uniform_int_distribution<std::int32_t>(min, max - 1)(Generator());
}

Vector3 Random::insideUnitSphere() {
    // Rejection keeps the points uniform in the ball.
    while (true) {
        Vector3 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (Vector3::Dot(p, p) <= 1.0f) return p;
    }
}

Vector2 Random::insideUnitCircle() {
    while (true) {
        Vector2 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (Vector2::Dot(p, p) <= 1.0f) return p;
    }
}

Vector3 Random::onUnitSphere() {
    while (true) {
        Vector3 p = insideUnitSphere();
        float length = p.magnitude();
        // Dividing by a length near zero would give a useless direction, so such points are
        // redrawn.
        if (length > 1e-4f) return p / length;
    }
}

}  // namespace engine
