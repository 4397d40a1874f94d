/*
 * Describes the Lua host's own classes to a runtime, so that scripts reach them under HotPatch
 * names. Most entries point straight at the C++ members, while small lambdas adapt the functions
 * with output parameters by returning those outputs as extra Lua results. LuaManager::NewRuntime
 * calls this when no registrar is installed, and the loader script that Awake runs looks up
 * GameLoader by the name given here.
 */
#include "lua/LuaExports.h"

#include <string>
#include <tuple>

#include "lua/LuaBridge.h"
#include "lua/LuaManager.h"
#include "lua/StringFileStream.h"
#include "luabind/Luabind.h"

namespace tideshell {

void RegisterLuaExports(luabind::State& state) {
    luabind::Class<luabind::State>(state, "HotPatch.LuaEnv");
    luabind::Class<LuaManager>(state, "HotPatch.LuaManager")
        .Base<engine::Behaviour>()
        .Constant("LUA_EXT", std::string(LuaManager::LUA_EXT))
        .Constant("GCInterval", LuaManager::GCInterval)
        .StaticFunction("Init", &LuaManager::Init)
        .StaticFunction("UnInit", &LuaManager::UnInit)
        .StaticFunction("GameLoader",
                        [](std::string filename) {
                            // GameLoader rewrites filename in place, so it has to finish before
                            // the tuple copies the name. For "Lobby.Main" Lua gets the script text
                            // and "Lobby/Scripts/Main.lua.txt".
                            auto text = LuaManager::GameLoader(filename);
                            // For a missing script the first result is nil and the second is still
                            // the path, which the loader script puts into its "no script package
                            // entry" message.
                            return std::tuple<std::optional<luabind::Bytes>, std::string>{std::move(text), filename};
                        })
        .StaticProperty("Bridge", &LuaManager::Bridge)
        .StaticProperty(
            "Instance", [] { return LuaManager::Instance; },
            [](engine::Ref<LuaManager> host) { LuaManager::Instance = host; })
        .StaticField("luaEnv", &LuaManager::luaEnv)
        .StaticField("scriptEntryTable", &LuaManager::scriptEntryTable)
        .StaticField("lastGCTime", &LuaManager::lastGCTime)
        .StaticFunction("split_path_to_module_and_sub",
                        [](const std::string& path) {
                            // The parts come back as the second and third results: "Lobby/ui/Main"
                            // gives true, "Lobby" and "ui/Main", and "Main" gives false and two
                            // empty strings.
                            std::string moduleName, sub;
                            const bool ok = LuaManager::split_path_to_module_and_sub(path, moduleName, sub);
                            return std::tuple<bool, std::string, std::string>{ok, moduleName, sub};
                        })
        .StaticFunction("load_text_content", &LuaManager::load_text_content)
        .StaticFunction("get_script_content", &LuaManager::get_script_content)
        .StaticFunction("ClearEntryTable", &LuaManager::ClearEntryTable)
        .Field("scriptEnv", &LuaManager::scriptEnv)
        .Field("luaStart", &LuaManager::luaStart)
        .Field("luaUpdate", &LuaManager::luaUpdate)
        .Field("luaLateUpdate", &LuaManager::luaLateUpdate)
        .Field("luaFixedUpdate", &LuaManager::luaFixedUpdate)
        .Field("luaOnDestroy", &LuaManager::luaOnDestroy)
        .Function("Entry", &LuaManager::Entry)
        .Function("ClearLuaEvents", &LuaManager::ClearLuaEvents)
        .Function("DoQuitRoom", &LuaManager::DoQuitRoom)
        .Function("QuickEnterGame", &LuaManager::QuickEnterGame);
    luabind::Class<StringFileStream>(state, "HotPatch.StringFileStream")
        .StaticFunction("Write", &StringFileStream::Write)
        .StaticFunction("Read", &StringFileStream::Read);
    // The interface is bound rather than LuaTableBridge; its functions are virtual, so a script's
    // call on LuaManager.Bridge goes through C++ and back into the scripts' own table.
    luabind::Class<LuaBridge>(state, "HotPatch.LuaBridge")
        .Function("GetLanguageValue", &LuaBridge::GetLanguageValue)
        .Function("OnEscapeLogic", &LuaBridge::OnEscapeLogic)
        .Function("OnRecvNotifyData", &LuaBridge::OnRecvNotifyData)
        .Function("OnNetError", &LuaBridge::OnNetError)
        .Function("OnNetReconnect", &LuaBridge::OnNetReconnect)
        .Function("OnClickHandlerNotFound", &LuaBridge::OnClickHandlerNotFound)
        .Function("OnSdkCommandNtf", &LuaBridge::OnSdkCommandNtf);
}

}  // namespace tideshell
