#pragma once
// Every component type of the engine and the shell, registered by name in
// one place. Registration sits in each type's static initialiser, and the
// linker drops a static library's object files that nothing refers to, so
// a template naming a component the executable never mentions would not
// find it; main and the tests call this before loading anything.
#include <vector>

#include "engine/TypeRegistry.h"

namespace tideshell {

// Registers (once; later calls only answer) and answers every component type.
std::vector<const engine::ComponentType*> RegisterShellComponents();

}  // namespace tideshell
