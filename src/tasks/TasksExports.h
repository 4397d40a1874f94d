#pragma once
// What scripts reach of the awaitable tasks and the timer service.
// Registration is per runtime, main thread only.
#include "luabind/State.h"

namespace tideshell {

void RegisterTasksExports(luabind::State& state);

}  // namespace tideshell
