#pragma once
// Annotation stubs for the Lua language server, written from what the
// bindings recorded when they registered (luabind/Api.h): one ---@class per
// host class with its fields, methods (overloads included), operators and
// constructors, one ---@enum per enumeration, and the namespace tables under
// Host, so script authors get completion and type checks. The text is a
// valid Lua chunk. Main thread.
#include <string>

namespace luabind {

std::string WriteLuaStubs();

}  // namespace luabind
