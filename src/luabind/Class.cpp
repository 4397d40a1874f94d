/*
 * Builds the Lua side of bound C++ classes: the tables scripts index, the closures that run host
 * functions, the lists of event handlers and the helpers for protected calls. PushClassTable makes
 * a class table; Define puts members there or into the instance tables and passes them on to
 * derived classes, while InheritMembers copies what a base holds at that moment. A script's call
 * lands in FunctionThunk, which runs the host code through CallHost and raises a failure as a Lua
 * error afterwards. Member tables are accessed raw where a metamethod would otherwise run or
 * raise.
 */
#include "luabind/Class.h"

#include <string>

#include "engine/TypeRegistry.h"

namespace luabind::detail {
namespace {

constexpr const char* kFunctionMetatable = "luabind.function";
constexpr const char* kAccessorMetatable = "luabind.accessor";
constexpr const char* kTracebackKey = "luabind.traceback";

struct FunctionRecord {
    std::string name;
    std::vector<std::unique_ptr<Callable>> overloads;
};

Callable* ChooseOverload(lua_State* L, FunctionRecord& record) {
    // A lone overload is taken without a match test, so wrong arguments are left to its own Call.
    // With several, the first match wins, so registration order matters when two signatures accept
    // the same arguments.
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
    } catch (...) {
        // Must stay inside the catch block, because PushFailure rethrows the current exception to
        // learn its type.
        return PushFailure(L, record.name);
    }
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

constexpr const char* kClassKey = "luabind.class";
constexpr const char* kNamespaceKey = "luabind.namespace";
constexpr const char* kStaticsKey = "luabind.statics";
constexpr const char* kGettersKey = "luabind.getters";
constexpr const char* kSettersKey = "luabind.setters";
constexpr const char* kInstanceKey = "luabind.instance";
constexpr const char* kHandlersKey = "luabind.handlers";

// Static reads that miss the functions and constants: property getters
// (run right here), else an error naming class and member. Upvalues:
// getters, class name.
int StaticMiss(lua_State* L) {
    lua_settop(L, 2);
    lua_pushvalue(L, 2);
    if (lua_rawget(L, lua_upvalueindex(1)) == LUA_TNIL) {
        return luaL_error(L, "%s has no static member '%s'", lua_tostring(L, lua_upvalueindex(2)),
                          luaL_tolstring(L, 2, nullptr));
    }
    // Static getters take no argument.
    int results = CallAccessor(L, 3);
    return results < 0 ? lua_error(L) : results;
}

// Static writes go through setters only. Upvalues: setters, statics,
// getters, class name.
int StaticWrite(lua_State* L) {
    lua_settop(L, 3);
    lua_pushvalue(L, 2);
    // The value is at index 3 and the setter found here at index 4. A successful write returns no
    // values to Lua.
    if (lua_rawget(L, lua_upvalueindex(1)) != LUA_TNIL) return CallAccessor(L, 4) < 0 ? lua_error(L) : 0;
    const char* className = lua_tostring(L, lua_upvalueindex(4));
    const char* key = luaL_tolstring(L, 2, nullptr);
    lua_pushvalue(L, 2);
    // A name found in statics or getters exists but has no setter, so the error says read-only;
    // other names are reported as missing.
    bool known = lua_rawget(L, lua_upvalueindex(2)) != LUA_TNIL;
    lua_pushvalue(L, 2);
    known = lua_rawget(L, lua_upvalueindex(3)) != LUA_TNIL || known;
    if (known) return luaL_error(L, "cannot set '%s': %s.%s is read-only", key, className, key);
    return luaL_error(L, "cannot set '%s': %s has no static member of that name", key, className);
}

// Namespaces hold classes and namespaces only. Upvalue: the path.
int NamespaceMiss(lua_State* L) {
    return luaL_error(L, "%s has no class or namespace '%s'", lua_tostring(L, lua_upvalueindex(1)),
                      luaL_tolstring(L, 2, nullptr));
}

int NamespaceWrite(lua_State* L) {
    return luaL_error(L, "cannot set '%s': %s is a namespace of host classes", luaL_tolstring(L, 2, nullptr),
                      lua_tostring(L, lua_upvalueindex(1)));
}

void SetNamespaceMetatable(lua_State* L, int table, const std::string& path) {
    // Made absolute first, since a relative index would point elsewhere once the metatable is
    // pushed.
    table = lua_absindex(L, table);
    lua_createtable(L, 0, 3);
    lua_pushstring(L, path.c_str());
    lua_setfield(L, -2, kNamespaceKey);
    lua_pushstring(L, path.c_str());
    lua_pushcclosure(L, NamespaceMiss, 1);
    lua_setfield(L, -2, "__index");
    lua_pushstring(L, path.c_str());
    lua_pushcclosure(L, NamespaceWrite, 1);
    lua_setfield(L, -2, "__newindex");
    lua_setmetatable(L, table);
}

// Pushes the class metatable of the table at index and answers true, or
// pushes nothing and answers false.
bool PushClassMetatable(lua_State* L, int table) {
    if (!lua_getmetatable(L, table)) return false;
    if (lua_getfield(L, -1, kClassKey) == LUA_TSTRING) {
        lua_pop(L, 1);
        return true;
    }
    lua_pop(L, 2);
    return false;
}

// Makes the table at index a strict class table named fullName.
void MakeClassTable(lua_State* L, int table, const std::string& fullName, const ClassInfo* cls) {
    table = lua_absindex(L, table);
    // Registering a class again keeps the existing tables and their members. A namespace table
    // gets past this test and has only its metatable replaced below, so classes nested in it stay
    // in place.
    if (PushClassMetatable(L, table)) {
        lua_pop(L, 1);
        return;
    }
    lua_createtable(L, 0, 8);
    int meta = lua_gettop(L);
    lua_pushstring(L, fullName.c_str());
    lua_setfield(L, meta, kClassKey);
    lua_newtable(L);  // statics
    lua_newtable(L);  // getters
    lua_newtable(L);  // setters
    // The three new tables lie right above the metatable: with meta at 5 they are at 6, 7 and 8.
    int statics = meta + 1, getters = meta + 2, setters = meta + 3;
    lua_pushvalue(L, statics);
    lua_setfield(L, meta, kStaticsKey);
    lua_pushvalue(L, getters);
    lua_setfield(L, meta, kGettersKey);
    lua_pushvalue(L, setters);
    lua_setfield(L, meta, kSettersKey);
    // Reads: functions and constants straight from the statics table (no C
    // call on the hot path), then its own __index for getters and misses.
    lua_createtable(L, 0, 1);
    lua_pushvalue(L, getters);
    lua_pushstring(L, fullName.c_str());
    lua_pushcclosure(L, StaticMiss, 2);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, statics);
    lua_pushvalue(L, statics);
    lua_setfield(L, meta, "__index");
    lua_pushvalue(L, setters);
    lua_pushvalue(L, statics);
    lua_pushvalue(L, getters);
    lua_pushstring(L, fullName.c_str());
    lua_pushcclosure(L, StaticWrite, 4);
    lua_setfield(L, meta, "__newindex");
    // Enumerations pass null and get no instance metatable, so LookUpMember finds no instance
    // members on them.
    if (cls) {
        PushMetatable(L, cls);
        lua_setfield(L, meta, kInstanceKey);
    }
    lua_settop(L, meta);
    lua_setmetatable(L, table);
}

// Pushes the handler lists of one event of the object at self (a table of
// function → tokens), or nil when create is false and there are none.
void PushHandlerLists(lua_State* L, int self, const EventHooks* hooks, bool create) {
    self = lua_absindex(L, self);
    // The registry table maps an object's userdata to a table keyed by the address of hooks, which
    // maps each function to its tokens; two events of one object thus keep separate lists. This
    // outer table is made even when create is false.
    if (lua_getfield(L, LUA_REGISTRYINDEX, kHandlersKey) != LUA_TTABLE) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, kHandlersKey);
    }
    lua_pushvalue(L, self);
    if (lua_rawget(L, -2) != LUA_TTABLE) {
        lua_pop(L, 1);
        if (!create) {
            lua_pop(L, 1);
            lua_pushnil(L);
            return;
        }
        lua_newtable(L);
        lua_pushvalue(L, self);
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
    lua_remove(L, -2);
    if (lua_rawgetp(L, -1, hooks) != LUA_TTABLE) {
        lua_pop(L, 1);
        if (!create) {
            lua_pop(L, 1);
            lua_pushnil(L);
            return;
        }
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_rawsetp(L, -3, hooks);
    }
    lua_remove(L, -2);
}

}  // namespace

// The object's userdata is held by the handler lists while it has handlers,
// so a later read of the same object reaches the same lists.
void EventAccess::Add(const Function& handler) const {
    if (!handler) throw ArgumentError(hooks->name + ":Add: expected a function");
    lua_Integer token = hooks->add(self, handler);
    lua_State* L = self.MainState();
    StackRestore restore{L, lua_gettop(L)};
    self.Push(L);
    PushHandlerLists(L, -1, hooks.get(), true);
    handler.Push(L);
    if (lua_rawget(L, -2) != LUA_TTABLE) {
        lua_pop(L, 1);
        lua_newtable(L);
        handler.Push(L);
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
    lua_pushinteger(L, token);
    // Tokens are appended, so adding the same function twice gives a list of two, and Remove takes
    // them from the end.
    lua_rawseti(L, -2, static_cast<lua_Integer>(lua_rawlen(L, -2)) + 1);
}

// The handler added last under this function goes; a function never added
// is ignored.
void EventAccess::Remove(const Function& handler) const {
    if (!handler) return;
    lua_State* L = self.MainState();
    lua_Integer token = 0;
    {
        // This scope ends, with the stack restored and the token off the list, before the host is
        // told to remove it. The early returns leave without calling the host.
        StackRestore restore{L, lua_gettop(L)};
        self.Push(L);
        PushHandlerLists(L, -1, hooks.get(), false);
        if (lua_isnil(L, -1)) return;
        handler.Push(L);
        if (lua_rawget(L, -2) != LUA_TTABLE) return;
        auto count = static_cast<lua_Integer>(lua_rawlen(L, -1));
        if (count == 0) return;
        lua_rawgeti(L, -1, count);
        token = lua_tointeger(L, -1);
        lua_pop(L, 1);
        lua_pushnil(L);
        lua_rawseti(L, -2, count);
        // With tokens 7 and 9 the first Remove takes 9 and keeps the list; the second takes 7,
        // finds a count of 1 and drops the function's entry, so this table no longer holds the
        // function.
        if (count == 1) {
            lua_pop(L, 1);
            handler.Push(L);
            lua_pushnil(L);
            lua_rawset(L, -3);
        }
    }
    hooks->remove(self, token);
}

void BindEventAccess(lua_State* L) {
    ClassInfo* info = &InfoOf<EventAccess>();
    PushMemberTable(L, info, 0);
    // An Add already in this runtime's method table means the event class was bound before, so a
    // repeated call changes nothing.
    bool bound = lua_getfield(L, -1, "Add") == LUA_TFUNCTION;
    lua_pop(L, 2);
    if (bound) return;
    SetClassName(L, info, "luabind.Event");
    PushFunction(L, "luabind.Event.Add", MakeOverloads(&EventAccess::Add));
    Define(L, info, Side::Instance, Slot::Methods, "Add");
    PushFunction(L, "luabind.Event.Remove", MakeOverloads(&EventAccess::Remove));
    Define(L, info, Side::Instance, Slot::Methods, "Remove");
}

std::size_t PurgeHandlers(lua_State* L) {
    if (lua_getfield(L, LUA_REGISTRYINDEX, kHandlersKey) != LUA_TTABLE) {
        lua_pop(L, 1);
        return 0;
    }
    std::size_t purged = 0;
    int lists = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, lists) != 0) {
        lua_pop(L, 1);
        Box* box = ToBox(L, -1);
        // A box whose Get answers null no longer has an object, so its lists are dropped. Lua
        // allows clearing an existing field during lua_next; the key is copied first because the
        // loop needs it to go on.
        if (box && !box->Get()) {
            lua_pushvalue(L, -1);
            lua_pushnil(L);
            lua_rawset(L, lists);
            ++purged;
        }
    }
    lua_pop(L, 1);
    return purged;
}

void PushFunction(lua_State* L, std::string name, std::vector<std::unique_ptr<Callable>> overloads) {
    void* memory = lua_newuserdatauv(L, sizeof(FunctionRecord), 0);
    // The record lives in memory owned by Lua and becomes the closure's upvalue, so it stays as
    // long as the function does. The metatable is attached only after construction, or __gc could
    // destroy a record that was never built.
    new (memory) FunctionRecord{std::move(name), std::move(overloads)};
    if (luaL_newmetatable(L, kFunctionMetatable)) {
        lua_pushcfunction(L, FunctionGc);
        lua_setfield(L, -2, "__gc");
    }
    lua_setmetatable(L, -2);
    lua_pushcclosure(L, FunctionThunk, 1);
}

// Call only while an exception is being handled: otherwise the bare throw ends the program. Leaves
// one message on the stack and answers -1, which FunctionThunk turns into lua_error.
int PushFailure(lua_State* L, const std::string& name) noexcept {
    try {
        throw;
    } catch (const ArgumentError& e) {
        lua_pushfstring(L, "%s: %s", name.c_str(), e.what());
    } catch (const std::exception& e) {
        lua_pushstring(L, e.what());
    } catch (...) {
        lua_pushfstring(L, "%s: unknown host exception", name.c_str());
    }
    return -1;
}

namespace {
int AccessorGc(lua_State* L) {
    static_cast<Accessor*>(lua_touserdata(L, 1))->~Accessor();
    return 0;
}
}  // namespace

// Expects a constructed Accessor userdata on top of the stack, since from here on the collector
// runs its destructor.
void SetAccessorMetatable(lua_State* L) {
    if (luaL_newmetatable(L, kAccessorMetatable)) {
        lua_pushcfunction(L, AccessorGc);
        lua_setfield(L, -2, "__gc");
    }
    lua_setmetatable(L, -2);
}

// Walks the dotted name from the host table and leaves the last table on the stack. For
// "Engine.Vector3" it looks up Engine, then Vector3, making each missing step as a namespace;
// MakeClassTable can then turn the last one into a class.
void PushPath(lua_State* L, const std::string& fullName) {
    lua_getglobal(L, kHostTableName);
    std::string path = kHostTableName;
    std::size_t start = 0;
    while (start <= fullName.size()) {
        std::size_t dot = fullName.find('.', start);
        std::string segment = fullName.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        path += "." + segment;
        lua_pushstring(L, segment.c_str());
        // Raw access, because a plain read or write of a missing name would run NamespaceMiss or
        // NamespaceWrite and raise an error.
        if (lua_rawget(L, -2) != LUA_TTABLE) {
            lua_pop(L, 1);
            lua_newtable(L);
            SetNamespaceMetatable(L, -1, path);
            lua_pushstring(L, segment.c_str());
            lua_pushvalue(L, -2);
            lua_rawset(L, -4);
        }
        lua_remove(L, -2);
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
}

void MakeNamespace(lua_State* L, int table, const std::string& path) { SetNamespaceMetatable(L, table, path); }

void PushClassTable(lua_State* L, const std::string& fullName, const ClassInfo* cls) {
    PushPath(L, fullName);
    MakeClassTable(L, -1, fullName, cls);
}

void PushEnumTable(lua_State* L, const std::string& fullName) { PushClassTable(L, fullName, nullptr); }

// The table must already be a class table. A slot other than Methods and Getters answers the
// setters table, which is why InheritMembers skips Events on the static side.
void PushStaticMembers(lua_State* L, int classTable, Slot slot) {
    classTable = lua_absindex(L, classTable);
    lua_getmetatable(L, classTable);
    const char* key = slot == Slot::Methods ? kStaticsKey : slot == Slot::Getters ? kGettersKey : kSettersKey;
    lua_getfield(L, -1, key);
    lua_remove(L, -2);
}

namespace {

// Pushes the member table of slot on the side of cls and answers true, or
// pushes nothing and answers false: the static side of an unregistered class
// has none, nor (unless create makes it) one whose class table this runtime
// lacks.
bool PushSlot(lua_State* L, const ClassInfo* cls, Side side, Slot slot, bool create) {
    if (side == Side::Instance) {
        PushMemberTable(L, cls, static_cast<int>(slot));
        return true;
    }
    if (!cls->registered) return false;
    if (create) {
        PushClassTable(L, cls->name, cls);
    } else {
        PushPath(L, cls->name);
        // PushPath may have just made a plain namespace here; without the class key it does not
        // count as a class table.
        if (!PushClassMetatable(L, -1)) {
            lua_pop(L, 1);
            return false;
        }
        lua_pop(L, 1);
    }
    PushStaticMembers(L, -1, slot);
    lua_remove(L, -2);
    return true;
}

bool HasRaw(lua_State* L, int table, int key) {
    // The key may be a relative index, as it is resolved before anything is pushed; the table must
    // be absolute, since the pushed key shifts the stack.
    lua_pushvalue(L, key);
    bool has = lua_rawget(L, table) != LUA_TNIL;
    lua_pop(L, 1);
    return has;
}

// Stores the value at -1 under the key at -2 (both popped) as a member of
// cls. Instance methods and getters also go into the one table reads look
// up, methods before getters of the same name.
void Store(lua_State* L, const ClassInfo* cls, Side side, Slot slot) {
    int value = lua_gettop(L), key = value - 1;
    PushSlot(L, cls, side, slot, true);
    lua_pushvalue(L, key);
    lua_pushvalue(L, value);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    if (side == Side::Instance && (slot == Slot::Methods || slot == Slot::Getters)) {
        bool shadowed = false;
        // A getter does not take a method's place in the lookup table, while a method stored later
        // overwrites the getter's entry. Either order of registration thus ends with the method.
        if (slot == Slot::Getters) {
            PushMemberTable(L, cls, static_cast<int>(Slot::Methods));
            shadowed = HasRaw(L, lua_gettop(L), key);
            lua_pop(L, 1);
        }
        if (!shadowed) {
            PushMemberTable(L, cls, kLookupTable);
            lua_pushvalue(L, key);
            lua_pushvalue(L, value);
            lua_rawset(L, -3);
            lua_pop(L, 1);
            IndexMember(L, cls, slot == Slot::Getters ? IndexedKind::Getter : IndexedKind::Method, key, value);
        }
    }
    if (side == Side::Instance && slot == Slot::Setters) {
        IndexMember(L, cls, IndexedKind::Setter, key, value);
    }
    lua_settop(L, key - 1);
}

// Sets the value at -1 under the key at -2 (both popped) for cls and for
// every derived class (transitively) that has no member of that name.
void DefineFor(lua_State* L, const ClassInfo* cls, Side side, Slot slot) {
    int value = lua_gettop(L), key = value - 1;
    // Store pops the pair it is given, so it gets copies; the originals are needed again for the
    // derived classes.
    lua_pushvalue(L, key);
    lua_pushvalue(L, value);
    Store(L, cls, side, slot);
    for (const ClassInfo* derived : cls->derived) {
        if (!PushSlot(L, derived, side, slot, true)) continue;
        bool has = HasRaw(L, lua_gettop(L), key);
        lua_pop(L, 1);
        // A derived class with its own entry in this slot hides the new one from its subclasses
        // too, so the walk does not descend there.
        if (has) continue;
        lua_pushvalue(L, key);
        lua_pushvalue(L, value);
        DefineFor(L, derived, side, slot);
    }
    lua_settop(L, key - 1);
}

}  // namespace

void Define(lua_State* L, const ClassInfo* cls, Side side, Slot slot, const char* name) {
    lua_pushstring(L, name);
    // Expects the value on top; the name slides beneath it, the order DefineFor takes, and both
    // are popped.
    lua_insert(L, -2);
    DefineFor(L, cls, side, slot);
}

void InheritMembers(lua_State* L, const ClassInfo* derived, const ClassInfo* base) {
    for (Side side : {Side::Instance, Side::Static}) {
        // Methods come before getters, so that Store already sees a copied method when it decides
        // whether a getter is shadowed.
        for (Slot slot : {Slot::Methods, Slot::Getters, Slot::Setters, Slot::Events}) {
            if (side == Side::Static && slot == Slot::Events) continue;
            if (!PushSlot(L, base, side, slot, false)) continue;
            int from = lua_gettop(L);
            PushSlot(L, derived, side, slot, true);
            int to = from + 1;
            lua_pushnil(L);
            while (lua_next(L, from) != 0) {
                // Entries the derived class already has win over those of the base.
                if (HasRaw(L, to, -2)) {
                    lua_pop(L, 1);
                    continue;
                }
                // The key is doubled because Store pops a key and a value, and lua_next needs the
                // original key to go on. Storing into the derived tables does not disturb the walk
                // over the base's table.
                lua_pushvalue(L, -2);
                lua_insert(L, -2);
                Store(L, derived, side, slot);
            }
            lua_settop(L, from - 1);
        }
    }
}

void AliasComponentType(const std::string& fullName, const engine::ComponentType& type) {
    if (fullName != type.name()) engine::TypeRegistry::AddAlias(fullName, type.name());
}

void SetMetamethod(lua_State* L, const ClassInfo* cls, const char* name) {
    PushMetatable(L, cls);
    lua_insert(L, -2);
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
}

namespace {
// __call receives the class table first; the constructor takes only the
// arguments after it.
int ConstructorThunk(lua_State* L) {
    // For a call with arguments 1 and 2 the stack is class table, 1, 2; it becomes constructor, 1,
    // 2, and the call passes 2 arguments.
    lua_remove(L, 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}
}  // namespace

void SetConstructor(lua_State* L, int classTable) {
    classTable = lua_absindex(L, classTable);
    lua_getmetatable(L, classTable);
    lua_insert(L, -2);
    lua_pushcclosure(L, ConstructorThunk, 1);
    lua_setfield(L, -2, "__call");
    lua_pop(L, 1);
}

}  // namespace luabind::detail

namespace luabind {

// Tells how scripts see a member without making any table: unlike PushPath it gives up at a
// missing step, with classFound false. Events are tested before methods, and methods or static
// values before accessors. A getter with a setter is a Property, a getter alone is ReadOnly, and a
// lone setter leaves kind unset.
FoundMember LookUpMember(State& state, const std::string& fullName, const std::string& member, bool isStatic) {
    using namespace detail;
    lua_State* L = state.L();
    StackRestore restore{L, lua_gettop(L)};
    FoundMember found;
    lua_getglobal(L, kHostTableName);
    std::size_t start = 0;
    while (true) {
        std::size_t dot = fullName.find('.', start);
        std::string segment = fullName.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (!lua_istable(L, -1)) return found;
        lua_pushstring(L, segment.c_str());
        lua_rawget(L, -2);
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    if (!lua_istable(L, -1) || !PushClassMetatable(L, -1)) return found;
    found.classFound = true;
    int meta = lua_gettop(L);
    auto has = [&](int table, const char* key) {
        lua_getfield(L, table, key);
        bool present = !lua_isnil(L, -1);
        lua_pop(L, 1);
        return present;
    };
    int getters = 0, setters = 0;
    if (isStatic) {
        lua_getfield(L, meta, kGettersKey);
        lua_getfield(L, meta, kSettersKey);
        lua_getfield(L, meta, kStaticsKey);
        getters = meta + 1;
        setters = meta + 2;
        lua_pushstring(L, member.c_str());
        // Raw, because StaticMiss stands behind the statics table and would run a getter or raise
        // an error for a missing name, and this function makes no protected call.
        int type = lua_rawget(L, meta + 3);
        if (type == LUA_TFUNCTION) found.kind = MemberKind::Function;
        else if (type != LUA_TNIL) found.kind = MemberKind::Constant;
    } else {
        if (lua_getfield(L, meta, kInstanceKey) != LUA_TTABLE) return found;
        int instance = lua_gettop(L);
        lua_getfield(L, instance, kGettersKey);
        lua_getfield(L, instance, kSettersKey);
        lua_getfield(L, instance, "luabind.events");
        lua_getfield(L, instance, "luabind.methods");
        getters = instance + 1;
        setters = instance + 2;
        if (has(instance + 3, member.c_str())) found.kind = MemberKind::Event;
        else if (has(instance + 4, member.c_str())) found.kind = MemberKind::Function;
    }
    if (!found.kind && has(getters, member.c_str())) {
        found.kind = has(setters, member.c_str()) ? MemberKind::Property : MemberKind::ReadOnly;
    }
    return found;
}

}  // namespace luabind

namespace luabind::detail {

void SetClassName(lua_State* L, ClassInfo* cls, const std::string& fullName) {
    cls->name = fullName;
    // From now on PushSlot can reach the static tables, and annotation types show the name instead
    // of "any".
    cls->registered = true;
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
    // A number at index 2 where a table is wanted gives "bad argument #2 (expected a table, got
    // number)".
    throw ArgumentError("bad argument #" + std::to_string(index) + " (expected " + expected + ", got " +
                        DescribeValue(L, index) + ")");
}

std::string_view ToStringView(lua_State* L, int index) {
    int type = lua_type(L, index);
    if (type != LUA_TSTRING && type != LUA_TNUMBER) ThrowBadArgument(L, index, "a string");
    std::size_t length = 0;
    // A number is turned into a string in place on the stack. The view points into Lua's memory,
    // so it holds only while that string stays alive; the length keeps embedded zeros.
    const char* text = lua_tolstring(L, index, &length);
    return {text, length};
}

int MessageHandler(lua_State* L) {
    // An error may be any Lua value. One without a string from __tostring is replaced by a
    // description, so that the caller receives text.
    if (!lua_isstring(L, 1)) {
        if (!luaL_callmeta(L, 1, "__tostring") || lua_type(L, -1) != LUA_TSTRING) {
            lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
        }
        lua_replace(L, 1);
    }
    // Taken here because the stack of the failed call is gone once lua_pcall returns. The registry
    // carries the text to ThrowLuaError; level 1 leaves this handler out of it.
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
    // Turns table, name, args into function, table, args: the field takes the name's place, then
    // the first two slots are swapped through copies on top.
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
        // Throwing here leaves values on the stack; the StackRestore in CallMethod drops them.
        if (lua_getfield(L, -1, name) != LUA_TFUNCTION) throw LuaError(std::string("no such function ") + name, {});
        lua_pushvalue(L, -2);
        return 1;
    }
    lua_pushcfunction(L, MethodTrampoline);
    lua_pushvalue(L, -2);
    lua_pushstring(L, name);
    // Counts what lies between function and arguments: table and name for the trampoline, against
    // the table alone for a direct call.
    return 2;
}

int GetTrampoline(lua_State* L) {
    lua_gettable(L, 1);
    return 1;
}

void ThrowLuaError(lua_State* L, int status, int base) {
    std::string message;
    // Both texts are copied before lua_settop, as Lua may free a string once it is off the stack.
    if (const char* text = lua_tostring(L, -1)) message = text;
    else message = status == LUA_ERRERR ? "error in error handling" : "unknown Lua error";
    std::string traceback;
    if (lua_getfield(L, LUA_REGISTRYINDEX, kTracebackKey) == LUA_TSTRING) traceback = lua_tostring(L, -1);
    lua_pushnil(L);
    // Cleared so that a later failure that never ran the handler, such as running out of memory,
    // does not carry this traceback.
    lua_setfield(L, LUA_REGISTRYINDEX, kTracebackKey);
    lua_settop(L, base);
    throw LuaError(message, std::move(traceback));
}

}  // namespace luabind::detail
