#pragma once
// The basic library's classes as scripts reach them (Host.BasicLib.*).
// Main thread; may be repeated on each new runtime.
#include <optional>

#include "basic/Var.h"
#include "luabind/Ref.h"
#include "luabind/State.h"

namespace tideshell {

void RegisterBasicExports(luabind::State& state);

namespace BasicLib {
// The script value an object variable keeps for a value scripts stored
// (a table, a function, ...); nothing when it holds something else.
std::optional<luabind::Ref> ScriptValueOf(const OtherObject& object);
}  // namespace BasicLib

}  // namespace tideshell
