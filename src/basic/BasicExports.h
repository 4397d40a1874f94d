#pragma once
// The basic library's classes as scripts reach them (Host.BasicLib.*).
// Main thread; may be repeated on each new runtime.
#include "luabind/State.h"

namespace tideshell {

void RegisterBasicExports(luabind::State& state);

}  // namespace tideshell
