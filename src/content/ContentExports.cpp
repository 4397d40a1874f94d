/*
 * Converts JSON documents to and from Lua values and registers the settings and package operations
 * as the script classes AppSettings and PackagesManager. The Convert specialisation walks a
 * document recursively in both directions, with the Lua stack as its working space, so each level
 * must leave the stack balanced for the one above. It stands before the registration code because
 * a template specialisation has to be declared before the first use that would instantiate it,
 * such as the JsonObject property.
 */
#include "content/ContentExports.h"

#include <nlohmann/json.hpp>

#include "content/AppSettings.h"
#include "content/PackagesManager.h"
#include "luabind/Luabind.h"

// JSON documents as Lua values: objects as tables, arrays as sequences
// (an empty table becomes an empty object).
template <>
struct luabind::Convert<nlohmann::json> {
    // Leaves exactly one new value on the stack, whatever the type. The recursion relies on this:
    // the container stays at -2 below the pushed member, and lua_setfield or lua_rawseti pops that
    // member again.
    static void Push(lua_State* L, const nlohmann::json& value) {
        switch (value.type()) {
            case nlohmann::json::value_t::object:
                lua_createtable(L, 0, static_cast<int>(value.size()));
                for (const auto& [key, member] : value.items()) {
                    Push(L, member);
                    lua_setfield(L, -2, key.c_str());
                }
                break;
            case nlohmann::json::value_t::array: {
                lua_createtable(L, static_cast<int>(value.size()), 0);
                // Lua sequences start at 1, so ["a","b"] becomes t[1] = "a" and t[2] = "b".
                lua_Integer index = 1;
                for (const auto& element : value) {
                    Push(L, element);
                    lua_rawseti(L, -2, index++);
                }
                break;
            }
            case nlohmann::json::value_t::string: Convert<std::string>::Push(L, value.get_ref<const std::string&>()); break;
            case nlohmann::json::value_t::boolean: lua_pushboolean(L, value.get<bool>()); break;
            case nlohmann::json::value_t::number_integer: lua_pushinteger(L, value.get<std::int64_t>()); break;
            // The JSON parser stores non-negative integers as unsigned, so a plain 5 in a document
            // arrives here and not in the signed case.
            case nlohmann::json::value_t::number_unsigned:
                lua_pushinteger(L, static_cast<lua_Integer>(value.get<std::uint64_t>()));
                break;
            case nlohmann::json::value_t::number_float: lua_pushnumber(L, value.get<double>()); break;
            // JSON null becomes nil. Since assigning nil to a table field stores nothing, an
            // object member that is null is simply absent from the Lua table.
            default: lua_pushnil(L); break;
        }
    }
    // A test of the outer type alone: table contents are not looked at, and userdata or a thread
    // passes here but is refused by Get.
    static bool Check(lua_State* L, int index) { return lua_type(L, index) != LUA_TFUNCTION; }
    // Raw reads only: no metamethod may run inside a host function.
    static nlohmann::json Get(lua_State* L, int index) {
        // Made absolute because the pushes below move the top: a relative -1 would then point at
        // the pushed value instead of the table.
        index = lua_absindex(L, index);
        switch (lua_type(L, index)) {
            case LUA_TNIL:
            case LUA_TNONE: return nullptr;
            case LUA_TBOOLEAN: return lua_toboolean(L, index) != 0;
            case LUA_TNUMBER:
                // Keeps the Lua subtype: 3 stays an integer in the document and 3.0 becomes a
                // floating-point number.
                if (lua_isinteger(L, index)) return static_cast<std::int64_t>(lua_tointeger(L, index));
                return lua_tonumber(L, index);
            case LUA_TSTRING: return std::string(detail::ToStringView(L, index));
            case LUA_TTABLE: break;
            default: detail::ThrowBadArgument(L, index, "a JSON value");
        }
        auto length = static_cast<lua_Integer>(lua_rawlen(L, index));
        // A non-zero raw length decides for an array, and only the elements 1 to length are then
        // read: {1, 2, x = 3} gives [1,2].
        if (length > 0) {
            nlohmann::json array = nlohmann::json::array();
            for (lua_Integer i = 1; i <= length; ++i) {
                lua_rawgeti(L, index, i);
                detail::StackRestore pop{L, lua_gettop(L) - 1};
                array.push_back(Get(L, -1));
            }
            return array;
        }
        nlohmann::json object = nlohmann::json::object();
        lua_pushnil(L);
        while (lua_next(L, index) != 0) {
            // lua_next needs the previous key on top of the stack, so the value above it has to be
            // gone before the next round, also when the round ends in an exception.
            detail::StackRestore pop{L, lua_gettop(L) - 1};
            // The type is tested before the key is read as text, because converting a number key
            // to a string in place would confuse lua_next.
            if (lua_type(L, -2) != LUA_TSTRING) detail::ThrowBadArgument(L, index, "a JSON object with text keys");
            object[std::string(detail::ToStringView(L, -2))] = Get(L, -1);
        }
        return object;
    }
};

template <>
struct luabind::LuaType<nlohmann::json> {
    static std::string Name() { return "table"; }
};

namespace tideshell {

void RegisterContentExports(luabind::State& state) {
    // The quoted names are what scripts call, so renaming one breaks them. Lua cannot pick a
    // template argument, so QueryValue is exposed once for each result type, as QueryString,
    // QueryInt and QueryBool.
    luabind::Class<AppSettings>(state, "AppSettings")
        .StaticProperty(
            "RawStringContent", [] { return AppSettings::RawStringContent; },
            [](std::optional<std::string> text) { AppSettings::RawStringContent = std::move(text); })
        .StaticProperty(
            "JsonObject", [] { return AppSettings::JsonObject; },
            [](std::optional<nlohmann::json> document) { AppSettings::JsonObject = std::move(document); })
        .StaticFunction("LoadAsync", &AppSettings::LoadAsync)
        .StaticFunction("ReloadAsync", &AppSettings::ReloadAsync)
        .StaticFunction("Unload", &AppSettings::Unload)
        .StaticFunction("QueryString", [](const std::string& key) { return AppSettings::QueryValue<std::string>(key); })
        .StaticFunction("QueryInt", [](const std::string& key) { return AppSettings::QueryValue<std::int32_t>(key); })
        .StaticFunction("QueryBool", [](const std::string& key) { return AppSettings::QueryValue<bool>(key); })
        .StaticProperty("AllowMinVersion", &AppSettings::AllowMinVersion)
        .StaticProperty("AppDownloadUrl", &AppSettings::AppDownloadUrl)
        .StaticProperty("MaxDownloadTask", &AppSettings::MaxDownloadTask)
        .StaticFunction("GetPackageMd5", [](const std::string& name) { return AppSettings::GetPackageMd5(name); })
        .StaticFunction("GetVersionMd5", [](const std::string& name) { return AppSettings::GetVersionMd5(name); })
        .StaticFunction("SetAppSettingValue", [](const std::string& key, const std::string& value) {
            AppSettings::SetAppSettingValue(key, value);
        });

    luabind::Class<PackagesManager>(state, "PackagesManager")
        .Constant("TABLES_PKG_FILENAME", std::string(PackagesManager::TABLES_PKG_FILENAME))
        .Constant("LANGUAGES_PKG_FILENAME", std::string(PackagesManager::LANGUAGES_PKG_FILENAME))
        .StaticFunction("LoadLanguagesAsync", &PackagesManager::LoadLanguagesAsync)
        .StaticFunction("ReloadLanguageAsync", &PackagesManager::ReloadLanguageAsync)
        .StaticFunction("LoadTablesAsync", &PackagesManager::LoadTablesAsync)
        .StaticFunction("RefreshTables", &PackagesManager::RefreshTables)
        .StaticFunction("GetTableContent", &PackagesManager::GetTableContent)
        .StaticFunction("GetTables", &PackagesManager::GetTables)
        .StaticFunction("Unload", &PackagesManager::Unload)
        .StaticFunction("makesure_package_validate", &PackagesManager::makesure_package_validate)
        .StaticFunction("reload_language_package", &PackagesManager::reload_language_package);
}

}  // namespace tideshell
