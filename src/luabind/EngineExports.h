#pragma once
// What scripts reach of the engine's own types, under Host.Engine.
// Registration is per runtime, main thread only.
#include "luabind/State.h"

namespace luabind {

void RegisterEngineExports(State& state);

}  // namespace luabind
