#pragma once
// The binding layer in one include.
#include "luabind/Awaiter.h"
#include "luabind/Class.h"
#include "luabind/Convert.h"
#include "luabind/EngineObjects.h"
#include "luabind/Error.h"
#include "luabind/Object.h"
#include "luabind/Ref.h"
#include "luabind/State.h"
#include "luabind/UniqueFunction.h"
