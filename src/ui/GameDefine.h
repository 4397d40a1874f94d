#pragma once
// Shared constants of the UI extension kit. VECTOR2_MAX marks a position
// that is not set (a hole image's second rectangle, for one).
#include "engine/Math.h"

namespace tideshell {

struct GameDefine {
    static constexpr engine::Vector3 VECOTR3_MAX{99999, 99999, 99999};
    static constexpr engine::Vector2 VECTOR2_MAX{99999, 99999};
    static constexpr engine::Vector3 VECTOR3_ZERO{0, 0, 0};
};

}  // namespace tideshell
