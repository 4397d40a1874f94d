#pragma once
// Where the lower layers reach the shell's higher ones: the Lua host's
// export registrar and its finder of Lua-bound components, the update
// worker's script-package loader, the packages manager's language reload,
// the platform flags' log collector and the engine helpers' view of the
// controller. Each lower layer owns its hook; this installs them all.
//
// Idempotent; main thread. main() calls it first, and the controller's
// Awake calls it again so that anything started by the controller finds the
// hooks in place.
namespace tideshell {

void InstallShellHooks();

}  // namespace tideshell
