#pragma once
// The shell classes scripts reach through the host-class table (besides the
// Lua host's own, which LuaManager registers). Registration is per runtime.
#include "luabind/State.h"

namespace tideshell {

// Settings, packages, timers, awaiters, static settings, the network door,
// StringFileStream and the bridge interface.
void RegisterShellExports(luabind::State& state);

}  // namespace tideshell
