#pragma once
// The asset classes as scripts see them: the bundle manager, the built-in
// resource cache, the object pools and the timed pooled effect.
#include "luabind/State.h"

namespace tideshell {

void RegisterAssetsExports(luabind::State& state);

}  // namespace tideshell
