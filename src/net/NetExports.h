#pragma once
// What scripts reach of the connection manager.
// Registration is per runtime, main thread only.
#include "luabind/State.h"

namespace tideshell {

void RegisterNetExports(luabind::State& state);

}  // namespace tideshell
