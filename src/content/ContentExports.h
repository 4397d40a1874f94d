#pragma once
// What scripts reach of the application settings and the packages manager.
// Registration is per runtime, main thread only.
#include "luabind/State.h"

namespace tideshell {

void RegisterContentExports(luabind::State& state);

}  // namespace tideshell
