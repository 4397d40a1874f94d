#include "luabind/Class.h"

#include <string>

namespace luabind::detail {
namespace {

constexpr const char* kFunctionMetatable = "luabind.function";
constexpr const char* kTracebackKey = "luabind.traceback";

struct FunctionRecord {
    std::string name;
    std::vector<std::unique_ptr<Callable>> overloads;
};

Callable* ChooseOverload(lua_State* L, FunctionRecord& record) {
    if (record.overloads.size() == 1) return record.overloads.front().get();
    for (auto& overload : record.overloads) {
        if (overload->Matches(L)) return overload.get();
    }
    return nullptr;
}

// Runs the host function; on failure leaves the message on the stack and
// answers -1. Every C++ object of the call (arguments, results, the
// exception) is gone when this returns.
int CallHost(lua_State* L, FunctionRecord& record) noexcept {
    try {
        Callable* callable = ChooseOverload(L, record);
        if (!callable) {
            std::string kinds;
            for (int i = 1; i <= lua_gettop(L); ++i) kinds += (i > 1 ? ", " : "") + DescribeValue(L, i);
            throw ArgumentError("no overload of " + record.name + " takes (" + kinds + ")");
        }
        return callable->Call(L);
    } catch (const ArgumentError& e) {
        lua_pushfstring(L, "%s: %s", record.name.c_str(), e.what());
    } catch (const std::exception& e) {
        lua_pushstring(L, e.what());
    } catch (...) {
        lua_pushfstring(L, "%s: unknown host exception", record.name.c_str());
    }
    return -1;
}

// The only frame between Lua and the host call: it holds no C++ object, so
// lua_error may unwind through it.
int FunctionThunk(lua_State* L) {
    auto* record = static_cast<FunctionRecord*>(lua_touserdata(L, lua_upvalueindex(1)));
    int results = CallHost(L, *record);
    if (results < 0) return lua_error(L);
    return results;
}

int FunctionGc(lua_State* L) {
    static_cast<FunctionRecord*>(lua_touserdata(L, 1))->~FunctionRecord();
    return 0;
}

int StaticIndex(lua_State* L) {
    lua_settop(L, 2);
    if (lua_rawget(L, lua_upvalueindex(1)) == LUA_TNIL) return 1;
    lua_call(L, 0, 1);
    return 1;
}

// Unknown static names are stored in the class table, as scripts extend
// tables; known ones go through their setter.
int StaticNewIndex(lua_State* L) {
    lua_settop(L, 3);
    lua_pushvalue(L, 2);
    if (lua_rawget(L, lua_upvalueindex(1)) == LUA_TNIL) {
        lua_pop(L, 1);
        lua_rawset(L, 1);
        return 0;
    }
    lua_pushvalue(L, 3);
    lua_call(L, 1, 0);
    return 0;
}

}  // namespace

void PushFunction(lua_State* L, std::string name, std::vector<std::unique_ptr<Callable>> overloads) {
    void* memory = lua_newuserdatauv(L, sizeof(FunctionRecord), 0);
    new (memory) FunctionRecord{std::move(name), std::move(overloads)};
    if (luaL_newmetatable(L, kFunctionMetatable)) {
        lua_pushcfunction(L, FunctionGc);
        lua_setfield(L, -2, "__gc");
    }
    lua_setmetatable(L, -2);
    lua_pushcclosure(L, FunctionThunk, 1);
}

void PushPath(lua_State* L, const std::string& fullName) {
    lua_getglobal(L, kHostTableName);
    std::size_t start = 0;
    while (start <= fullName.size()) {
        std::size_t dot = fullName.find('.', start);
        std::string segment = fullName.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (lua_getfield(L, -1, segment.c_str()) != LUA_TTABLE) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushvalue(L, -1);
            lua_setfield(L, -3, segment.c_str());
        }
        lua_remove(L, -2);
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
}

void PushMembers(lua_State* L, const ClassInfo* cls, MemberKind kind) {
    PushMemberTable(L, cls, static_cast<int>(kind));
}

void PushStaticMembers(lua_State* L, int classTable, MemberKind kind) {
    classTable = lua_absindex(L, classTable);
    if (!lua_getmetatable(L, classTable)) {
        lua_createtable(L, 0, 4);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfield(L, -3, "luabind.getters");
        lua_pushcclosure(L, StaticIndex, 1);
        lua_setfield(L, -2, "__index");
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfield(L, -3, "luabind.setters");
        lua_pushcclosure(L, StaticNewIndex, 1);
        lua_setfield(L, -2, "__newindex");
        lua_pushvalue(L, -1);
        lua_setmetatable(L, classTable);
    }
    lua_getfield(L, -1, kind == MemberKind::Setters ? "luabind.setters" : "luabind.getters");
    lua_remove(L, -2);
}

void InheritMembers(lua_State* L, const ClassInfo* derived, const ClassInfo* base) {
    for (int kind = 0; kind < 3; ++kind) {
        PushMemberTable(L, derived, kind);
        PushMemberTable(L, base, kind);
        lua_pushnil(L);
        while (lua_next(L, -2) != 0) {
            lua_pushvalue(L, -2);
            if (lua_rawget(L, -5) == LUA_TNIL) {
                lua_pop(L, 1);
                lua_pushvalue(L, -2);
                lua_insert(L, -2);
                lua_rawset(L, -5);
            } else {
                lua_pop(L, 2);
            }
        }
        lua_pop(L, 2);
    }
}

void SetClassName(lua_State* L, ClassInfo* cls, const std::string& fullName) {
    cls->name = fullName;
    PushMetatable(L, cls);
    lua_pushstring(L, fullName.c_str());
    lua_setfield(L, -2, "__name");
    lua_pop(L, 1);
}

std::string DescribeValue(lua_State* L, int index) {
    if (Box* box = ToBox(L, index)) return box->cls->name;
    return luaL_typename(L, index);
}

void ThrowBadArgument(lua_State* L, int index, const char* expected) {
    throw ArgumentError("bad argument #" + std::to_string(index) + " (expected " + expected + ", got " +
                        DescribeValue(L, index) + ")");
}

std::string_view ToStringView(lua_State* L, int index) {
    int type = lua_type(L, index);
    if (type != LUA_TSTRING && type != LUA_TNUMBER) ThrowBadArgument(L, index, "a string");
    std::size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return {text, length};
}

int MessageHandler(lua_State* L) {
    if (!lua_isstring(L, 1)) {
        if (!luaL_callmeta(L, 1, "__tostring") || lua_type(L, -1) != LUA_TSTRING) {
            lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
        }
        lua_replace(L, 1);
    }
    luaL_traceback(L, L, nullptr, 1);
    lua_setfield(L, LUA_REGISTRYINDEX, kTracebackKey);
    lua_settop(L, 1);
    return 1;
}

int MethodTrampoline(lua_State* L) {
    // table, name, args... → field(table, args...)
    lua_pushvalue(L, 2);
    lua_gettable(L, 1);
    if (!lua_isfunction(L, -1)) return luaL_error(L, "no such function %s", lua_tostring(L, 2));
    lua_replace(L, 2);
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 2);
    lua_replace(L, 1);
    lua_replace(L, 2);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

int PushMethod(lua_State* L, const char* name) {
    bool plainTable = false;
    if (lua_type(L, -1) == LUA_TTABLE) {
        if (lua_getmetatable(L, -1)) lua_pop(L, 1);
        else plainTable = true;
    }
    if (plainTable) {
        lua_getfield(L, -1, name);
        if (!lua_isfunction(L, -1)) {
            throw LuaError(std::string("no such function ") + name, {});
        }
        lua_insert(L, -2);
        return 1;
    }
    lua_pushcfunction(L, MethodTrampoline);
    lua_insert(L, -2);
    lua_pushstring(L, name);
    return 2;
}

int GetTrampoline(lua_State* L) {
    lua_gettable(L, 1);
    return 1;
}

void ThrowLuaError(lua_State* L, int status, int base) {
    std::string message;
    if (const char* text = lua_tostring(L, -1)) message = text;
    else message = status == LUA_ERRERR ? "error in error handling" : "unknown Lua error";
    std::string traceback;
    if (lua_getfield(L, LUA_REGISTRYINDEX, kTracebackKey) == LUA_TSTRING) traceback = lua_tostring(L, -1);
    lua_pushnil(L);
    lua_setfield(L, LUA_REGISTRYINDEX, kTracebackKey);
    lua_settop(L, base);
    throw LuaError(message, std::move(traceback));
}

}  // namespace luabind::detail
