#pragma once
// What scripts reach of the Lua host itself: HotPatch.LuaManager, LuaEnv,
// StringFileStream and the bridge interface. Registration is per runtime,
// main thread only.
#include "luabind/State.h"

namespace tideshell {

void RegisterLuaExports(luabind::State& state);

}  // namespace tideshell
