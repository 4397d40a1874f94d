#pragma once
// The scripts' surface. RegisterAllExports is the one place that puts every
// folder's exports on a runtime (the Lua host's registrar, installed by
// InstallShellHooks); RegisterShellExports is this folder's own share (the
// controller and GameHelper). Registration is per runtime, main thread
// only.
#include "luabind/State.h"

namespace tideshell {

void RegisterShellExports(luabind::State& state);
void RegisterAllExports(luabind::State& state);

}  // namespace tideshell
