#pragma once
// The engine's types as scripts see them, under Host.Engine: vectors,
// quaternion, colour, rect and ray as values with operators; time, input,
// debug log, random numbers, layers and resources as static classes; scene
// objects, components, transforms, cameras, assets and the UI controls as
// handles that raise a clear error once the engine destroyed their object.
// Registration is per runtime, main thread.
#include "luabind/State.h"

namespace luabind {

void RegisterEngineExports(State& state);

}  // namespace luabind
