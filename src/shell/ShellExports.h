#pragma once
// The application shell's classes as scripts see them: the controller,
// the platform flags and the quality levels. Registration is per runtime.
#include "luabind/State.h"

namespace tideshell {

void RegisterApplicationShellExports(luabind::State& state);

}  // namespace tideshell
