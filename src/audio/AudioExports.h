#pragma once
// The audio manager as scripts see it.
#include "luabind/State.h"

namespace tideshell {

void RegisterAudioExports(luabind::State& state);

}  // namespace tideshell
