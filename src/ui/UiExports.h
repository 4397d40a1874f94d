#pragma once
// What scripts reach of the UI components: the frame animations, drag and
// drop, the frame-rate overlay, the Lua-bound components and windows, the
// message box, hint and waiting windows and the window manager's dialog
// operations. Registration is per runtime, main thread only.
#include "luabind/State.h"

namespace tideshell {

void RegisterUiExports(luabind::State& state);
// The UI kit's share of it (gestures, lists, adapters and the UIExt
// extension namespace), kept in UiKitExports.cpp.
void RegisterUiKitExports(luabind::State& state);

}  // namespace tideshell
