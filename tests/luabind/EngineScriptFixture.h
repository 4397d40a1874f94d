#pragma once
// A clean engine with a runtime holding the engine exports, `E` bound to
// Host.Engine, and helpers that evaluate an expression or catch a script's
// error text.
#include <gtest/gtest.h>

#include <string>

#include "engine/EngineTestScope.h"
#include "luabind/EngineExports.h"
#include "luabind/Luabind.h"

namespace testing_luabind {

class EngineScriptTest : public ::testing::Test {
protected:
    EngineScriptTest() {
        luabind::RegisterEngineExports(lua);
        lua.DoString("E = Host.Engine");
    }

    template <class T>
    T Eval(const std::string& expression) {
        auto results = lua.DoString("return " + expression);
        results.at(0).Push(lua.L());
        T value = luabind::Get<T>(lua.L(), -1);
        lua_pop(lua.L(), 1);
        return value;
    }

    // The error the code raises, or "(no error)".
    std::string ErrorOf(const std::string& code) {
        try {
            lua.DoString(code);
        } catch (const luabind::LuaError& e) {
            return e.what();
        }
        return "(no error)";
    }

    engine::EngineTestScope scope;
    luabind::State lua;
};

}  // namespace testing_luabind
