// The editor stubs the executable writes: a valid Lua chunk that annotates
// every class of the export manifests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include <lua.hpp>

#include "testkit/ExportManifest.h"
#include "testkit/TempDir.h"

namespace tideshell {
namespace {

// Lets the executable write the stubs, compiles them without running them, then searches their
// text for the expected annotations.
TEST(LuaApiStubsTest, StubsCompileAndAnnotateEveryManifestClass) {
    testkit::TempDir dir;
    const std::string file = dir / "host-api.lua";
    const std::string command = std::string(TIDESHELL_EXECUTABLE) + " --lua-api '" + file + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    // A bare state without libraries is enough, because luaL_loadfile only compiles the chunk and
    // never looks up a global.
    lua_State* L = luaL_newstate();
    const int status = luaL_loadfile(L, file.c_str());
    // The message belongs to the Lua state, so it is copied before lua_close frees it.
    const std::string error = status == LUA_OK ? "" : lua_tostring(L, -1);
    lua_close(L);
    EXPECT_EQ(status, LUA_OK) << error;

    const std::string text = testkit::ReadFile(file);
    std::set<std::string> missing;
    for (const auto& line : testkit::ReadExportManifests().lines) {
        // The newline or " :" after the name stops a longer name from matching: without it,
        // Engine.Vector would be found in Engine.Vector3. The set reports a class once even if
        // several manifest lines name it.
        if (text.find("---@class " + line.className + "\n") == std::string::npos &&
            text.find("---@class " + line.className + " :") == std::string::npos &&
            text.find("---@enum " + line.className + "\n") == std::string::npos) {
            missing.insert(line.className);
        }
    }
    std::string names;
    for (const auto& name : missing) names += name + " ";
    EXPECT_TRUE(missing.empty()) << "no annotation for: " << names;
    // Members, overloads, operators and constructors come from the bindings.
    for (const char* expected : {"---@field localPosition Engine.Vector3\n", "---@operator add(Engine.Vector3): Engine.Vector3",
                                 "---@overload fun(arg1: number, arg2: number, arg3: number): Engine.Vector3",
                                 "function Engine_GameObject:GetComponent(arg1)", "---@enum Engine.KeyCode",
                                 "function Host.Engine.GameObject.Find(arg1) end", "---@field Instance NetComponent? read-only",
                                 "---@class Engine.IntList\n---@field Count integer read-only\n---@field [integer] integer\n"}) {
        // These are exact substrings; the Engine.IntList one also fixes the order of three
        // adjacent lines.
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    }
}

}  // namespace
}  // namespace tideshell
