#pragma once
// Translations as scripts see them: the language helper and the languages.
#include "luabind/State.h"

namespace tideshell {

void RegisterLocaleExports(luabind::State& state);

}  // namespace tideshell
