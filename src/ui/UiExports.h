#pragma once
// What scripts reach of the UI components: the frame animations, drag and
// drop and the frame-rate overlay. Registration is per runtime, main thread
// only.
#include "luabind/State.h"

namespace tideshell {

void RegisterUiExports(luabind::State& state);
// The UI kit's share of it (gestures, lists, adapters and the UIExt
// extension namespace), kept in UiKitExports.cpp.
void RegisterUiKitExports(luabind::State& state);

}  // namespace tideshell
