/*
 * Turns each bridge call into a method call on the Lua table held in table_, passing the arguments
 * through. GetLanguageValue alone reads a result back. Nothing is caught here, so a script error
 * reaches the C++ caller.
 */
#include "lua/LuaBridge.h"

namespace tideshell {

std::string LuaTableBridge::GetLanguageValue(const std::string& key) {
    // A nil result becomes an empty optional and then an empty string, so callers cannot tell nil
    // from "".
    return table_.CallMethod<std::optional<std::string>>("GetLanguageValue", key).value_or(std::string());
}

void LuaTableBridge::OnEscapeLogic() { table_.CallMethod("OnEscapeLogic"); }

void LuaTableBridge::OnRecvNotifyData(const std::string& protoName, std::span<const std::uint8_t> buffer) {
    table_.CallMethod("OnRecvNotifyData", protoName, buffer);
}

void LuaTableBridge::OnNetError(const std::string& errmessage) { table_.CallMethod("OnNetError", errmessage); }

void LuaTableBridge::OnNetReconnect(std::int32_t action) { table_.CallMethod("OnNetReconnect", action); }

void LuaTableBridge::OnClickHandlerNotFound(const std::string& luaFile, const std::string& callbackFunctionName) {
    table_.CallMethod("OnClickHandlerNotFound", luaFile, callbackFunctionName);
}

void LuaTableBridge::OnSdkCommandNtf(const std::string& command, const std::string& jsonContent) {
    table_.CallMethod("OnSdkCommandNtf", command, jsonContent);
}

}  // namespace tideshell
