#pragma once
// What scripts reach of the presentation effects (camera shake, gyro
// parallax). Registration is per runtime, main thread only.
#include "luabind/State.h"

namespace tideshell {

void RegisterEffectsExports(luabind::State& state);

}  // namespace tideshell
