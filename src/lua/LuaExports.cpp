#include "lua/LuaExports.h"

#include "lua/LuaBridge.h"
#include "lua/LuaManager.h"
#include "lua/StringFileStream.h"
#include "luabind/Luabind.h"

namespace tideshell {

void RegisterLuaExports(luabind::State& state) {
    luabind::Class<luabind::State>(state, "HotPatch.LuaEnv");
    luabind::Class<LuaManager>(state, "HotPatch.LuaManager")
        .Constant("LUA_EXT", std::string(LuaManager::LUA_EXT))
        .Constant("GCInterval", LuaManager::GCInterval)
        .StaticFunction("Init", &LuaManager::Init)
        .StaticFunction("UnInit", &LuaManager::UnInit)
        .StaticFunction("GameLoader",
                        [](std::string filename) {
                            auto text = LuaManager::GameLoader(filename);
                            return std::tuple<std::optional<luabind::Bytes>, std::string>{std::move(text), filename};
                        })
        .StaticProperty("Bridge", &LuaManager::Bridge)
        .StaticProperty(
            "Instance", [] { return LuaManager::Instance; },
            [](engine::Ref<LuaManager> host) { LuaManager::Instance = host; })
        .StaticField("luaEnv", &LuaManager::luaEnv)
        .StaticField("scriptEntryTable", &LuaManager::scriptEntryTable)
        .Function("Entry", &LuaManager::Entry)
        .Function("ClearLuaEvents", &LuaManager::ClearLuaEvents)
        .Function("DoQuitRoom", &LuaManager::DoQuitRoom)
        .Function("QuickEnterGame", &LuaManager::QuickEnterGame);
    luabind::Class<StringFileStream>(state, "HotPatch.StringFileStream")
        .StaticFunction("Write", &StringFileStream::Write)
        .StaticFunction("Read", &StringFileStream::Read);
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
