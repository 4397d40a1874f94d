#pragma once
// What scripts reach of the static settings, the platform flags and the quality levels.
// Registration is per runtime, main thread only.
#include "luabind/State.h"

namespace tideshell {

void RegisterCoreExports(luabind::State& state);

}  // namespace tideshell
