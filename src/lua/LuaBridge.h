#pragma once
// The scripts' callbacks that the shell calls: network notifications and
// errors, reconnect progress, SDK notifications, the back key and button
// callbacks that cannot be resolved. Implemented by the Lua table the scripts
// store in the global "LuaBridge" (LuaManager::Bridge hands it out).
//
// Each operation calls the table's field of the same name as a method (the
// table first). A field that is no function fails with the Lua error
// "no such function " + the operation name; a Lua error inside the function
// is thrown as luabind::LuaError carrying the Lua message. Main thread.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "luabind/Luabind.h"

namespace tideshell {

class LuaBridge {
public:
    virtual ~LuaBridge() = default;
    // The first Lua result as text (nil gives the empty string).
    virtual std::string GetLanguageValue(const std::string& key) = 0;
    virtual void OnEscapeLogic() = 0;
    // buffer reaches Lua as a string holding the raw bytes.
    virtual void OnRecvNotifyData(const std::string& protoName, std::span<const std::uint8_t> buffer) = 0;
    virtual void OnNetError(const std::string& errmessage) = 0;
    virtual void OnNetReconnect(std::int32_t action) = 0;
    virtual void OnClickHandlerNotFound(const std::string& luaFile, const std::string& callbackFunctionName) = 0;
    virtual void OnSdkCommandNtf(const std::string& command, const std::string& jsonContent) = 0;
};

// LuaBridge over a Lua table.
class LuaTableBridge final : public LuaBridge {
public:
    explicit LuaTableBridge(luabind::Table table) : table_(std::move(table)) {}

    std::string GetLanguageValue(const std::string& key) override;
    void OnEscapeLogic() override;
    void OnRecvNotifyData(const std::string& protoName, std::span<const std::uint8_t> buffer) override;
    void OnNetError(const std::string& errmessage) override;
    void OnNetReconnect(std::int32_t action) override;
    void OnClickHandlerNotFound(const std::string& luaFile, const std::string& callbackFunctionName) override;
    void OnSdkCommandNtf(const std::string& command, const std::string& jsonContent) override;

    const luabind::Table& table() const { return table_; }

private:
    luabind::Table table_;
};

}  // namespace tideshell

template <>
struct luabind::TableBinding<tideshell::LuaBridge> {
    static std::shared_ptr<tideshell::LuaBridge> Bind(Table table) {
        return std::make_shared<tideshell::LuaTableBridge>(std::move(table));
    }
};
