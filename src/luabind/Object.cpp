/*
 * Represents host objects in Lua as userdata boxes whose class metatable is built once per
 * runtime, on first use. PushMetatable creates that metatable and its member tables, and
 * IndexMember mirrors named members into the runtime's MemberIndex. Reads and writes then reach
 * IndexDispatch and NewIndexDispatch, which try the index by the key's address before falling back
 * to the Lua tables. A weak cache maps object addresses to existing boxes. Metatables, cache and
 * references live in the Lua registry, while the map of dynamic types is shared by the whole
 * process.
 */
#include "luabind/Object.h"

#include <atomic>
#include <cstring>
#include <string>
#include <unordered_map>

#include "luabind/Error.h"
#include "luabind/State.h"

namespace luabind::detail {
namespace {

// The first key names a registry field; the others are fields of each class's metatable.
constexpr const char* kCacheKey = "luabind.objects";
constexpr const char* kMethodsKey = "luabind.methods";
constexpr const char* kGettersKey = "luabind.getters";
constexpr const char* kSettersKey = "luabind.setters";
constexpr const char* kEventsKey = "luabind.events";
constexpr const char* kLookupKey = "luabind.lookup";
constexpr const char* kMetatableRefKey = "luabind.ref";

// Built on first call, so registration works even during static initialization. The map holds
// plain pointers and does not own the ClassInfo objects.
std::unordered_map<std::type_index, ClassInfo*>& DynamicTypes() {
    static std::unordered_map<std::type_index, ClassInfo*> types;
    return types;
}

const char* ClassNameAt(lua_State* L, int index) {
    Box* box = ToBox(L, index);
    return box ? box->cls->name.c_str() : "a host object";
}

// Pushes the indexer method (get_Item or set_Item) of the object's class
// for an integer key; answers false (pushing nothing) when there is none.
// methods: a table holding the class's methods.
bool PushIndexer(lua_State* L, int key, int methods, const char* name) {
    if (!lua_isinteger(L, key)) return false;
    if (lua_getfield(L, methods, name) != LUA_TNIL) return true;
    lua_pop(L, 1);
    return false;
}

// The slow path of IndexOf, which calls it only for an empty slot. Class id 7 grows a vector of 4
// to 8, leaving the slots between null until used. The returned reference survives later growth
// because each index is held by its own unique_ptr.
[[gnu::noinline]] MemberIndex& MakeIndex(lua_State* L, const ClassInfo& cls) {
    auto& indexes = State::From(L).memberIndexes();
    if (cls.id >= indexes.size()) indexes.resize(cls.id + 1);
    indexes[cls.id] = std::make_unique<MemberIndex>();
    return *indexes[cls.id];
}

// The member index of cls in this runtime, made when missing.
inline MemberIndex& IndexOf(lua_State* L, const ClassInfo& cls) {
    auto& indexes = State::From(L).memberIndexes();
    if (cls.id < indexes.size()) {
        if (MemberIndex* index = indexes[cls.id].get()) [[likely]] return *index;
    }
    return MakeIndex(L, cls);
}

}  // namespace

// Ids start at 0 and are never reused; they are positions in each runtime's memberIndexes. The
// counter is atomic so concurrent callers get distinct ids.
std::size_t NextClassId() {
    static std::atomic<std::size_t> next{0};
    return next++;
}

// Instance reads: a member found in the member index is answered right here
// (a getter runs, a method is pushed); else one lookup in the table of
// methods and getters does the same, an integer key goes through the class's
// get_Item, and any other name is an error naming class and member.
// Upvalue: the lookup table.
int IndexDispatch(lua_State* L, const ClassInfo& cls) {
    // Lua interns short strings, so equal names share one address. A long name may arrive at
    // another address and is then found by content in the lookup table below.
    const MemberIndex::Member& member = IndexOf(L, cls).Find(lua_topointer(L, 2));
    if (Accessor* getter = member.getter) {
        int results = getter->run(L, *getter);
        // A negative count means the accessor left an error value on the stack. It is raised here,
        // after run has returned, so the jump does not skip destructors inside it.
        return results < 0 ? lua_error(L) : results;
    }
    if (member.method) {
        // The method is stored as a registry reference, with 0 meaning none.
        lua_rawgeti(L, LUA_REGISTRYINDEX, member.method);
        return 1;
    }
    lua_pushvalue(L, 2);
    switch (lua_rawget(L, lua_upvalueindex(1))) {
        case LUA_TUSERDATA: {
            int results = CallAccessor(L, -1);
            return results < 0 ? lua_error(L) : results;
        }
        case LUA_TNIL:
            // Drops the nil so the indexer lands directly below its arguments; obj[3] then becomes
            // get_Item(obj, 3).
            lua_settop(L, 2);
            if (PushIndexer(L, 2, lua_upvalueindex(1), "get_Item")) {
                lua_pushvalue(L, 1);
                lua_pushvalue(L, 2);
                lua_call(L, 2, 1);
                return 1;
            }
            return luaL_error(L, "%s has no member '%s'", ClassNameAt(L, 1), luaL_tolstring(L, 2, nullptr));
        default:
            return 1;
    }
}

// Writes go through setters, which read the new value where it is (3: a
// write passes three values, and a missing one reads as nil); a method or
// getter-only property is read-only.
// Upvalues: setters, methods, getters.
int NewIndexDispatch(lua_State* L, const ClassInfo& cls) {
    Accessor* setter = IndexOf(L, cls).Find(lua_topointer(L, 2)).setter;
    if (!setter) {
        // Fixes the stack at three values, so the key pushed next, and the setter that replaces
        // it, sit in slot 4.
        lua_settop(L, 3);
        lua_pushvalue(L, 2);
        if (lua_rawget(L, lua_upvalueindex(1)) != LUA_TNIL) setter = static_cast<Accessor*>(lua_touserdata(L, 4));
    }
    if (setter) return setter->run(L, *setter) < 0 ? lua_error(L) : 0;
    lua_settop(L, 3);
    if (PushIndexer(L, 2, lua_upvalueindex(2), "set_Item")) {
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 2);
        lua_pushvalue(L, 3);
        // An assignment has no result, so whatever set_Item returns is discarded.
        lua_call(L, 3, 0);
        return 0;
    }
    const char* key = luaL_tolstring(L, 2, nullptr);
    lua_pushvalue(L, 2);
    // Finding the name among methods or getters separates a read-only member from an unknown one
    // in the error text.
    bool known = lua_rawget(L, lua_upvalueindex(2)) != LUA_TNIL;
    lua_pushvalue(L, 2);
    known = lua_rawget(L, lua_upvalueindex(3)) != LUA_TNIL || known;
    if (known) return luaL_error(L, "cannot set '%s': %s.%s is read-only", key, ClassNameAt(L, 1), key);
    return luaL_error(L, "cannot set '%s': %s has no member of that name", key, ClassNameAt(L, 1));
}

namespace {

// Lua frees the userdata memory itself, so only the destructor is run here.
int BoxGc(lua_State* L) {
    if (Box* box = ToBox(L, 1)) {
        box->~Box();
        // Finalizers may run again on a resurrected value; never twice.
        std::memset(static_cast<void*>(box), 0, sizeof(Box));
    }
    return 0;
}

int BoxToString(lua_State* L) {
    Box* box = ToBox(L, 1);
    if (!box) return luaL_tolstring(L, 1, nullptr), 1;
    if (box->Get()) lua_pushfstring(L, "%s: %p", box->cls->name.c_str(), box->Get());
    else lua_pushfstring(L, "%s (destroyed)", box->cls->name.c_str());
    return 1;
}

// Leaves the cache table on top of the stack. Its values are weak, so caching a box does not keep
// it alive once scripts drop it.
void PushCacheTable(lua_State* L) {
    if (lua_getfield(L, LUA_REGISTRYINDEX, kCacheKey) == LUA_TTABLE) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, kCacheKey);
}

// The numbers match the order in which PushMetatable creates the tables; change both together.
const char* MemberKey(int kind) {
    switch (kind) {
        case 0: return kMethodsKey;
        case 1: return kGettersKey;
        case 2: return kSettersKey;
        case 3: return kEventsKey;
        default: return kLookupKey;
    }
}

}  // namespace

void RegisterDynamicType(const std::type_info& type, ClassInfo* info) { DynamicTypes()[std::type_index(type)] = info; }

// Matches the exact type only: an unregistered derived type gives null even when its base is
// registered.
ClassInfo* FindDynamicType(const std::type_info& type) {
    auto& types = DynamicTypes();
    auto found = types.find(std::type_index(type));
    return found == types.end() ? nullptr : found->second;
}

// Searches the bases depth first and applies each upcast on the way, since a base may sit at a
// different address inside the object. The first path that reaches the target wins; null means
// there is none.
void* CastTo(const ClassInfo* from, const ClassInfo* to, void* ptr) {
    if (from == to) return ptr;
    for (const auto& base : from->bases) {
        if (void* cast = CastTo(base.info, to, base.upcast(ptr))) return cast;
    }
    return nullptr;
}

// The same walk as CastTo but without a pointer, so it can answer when there is no object at hand.
bool Derives(const ClassInfo* from, const ClassInfo* to) {
    if (from == to) return true;
    for (const auto& base : from->bases) {
        if (Derives(base.info, to)) return true;
    }
    return false;
}

// Leaves just the metatable on the stack. The class remembers the reference for the last runtime
// that asked; another runtime takes the registry lookup by class address, which refreshes that
// memory.
void PushMetatable(lua_State* L, const ClassInfo* cls) {
    std::uint64_t runtime = State::From(L).serial();
    auto& last = cls->lastMetatable;
    if (last.runtime == runtime) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, last.ref);
        return;
    }
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, cls) == LUA_TTABLE) {
        lua_getfield(L, -1, kMetatableRefKey);
        last = {runtime, static_cast<int>(lua_tointeger(L, -1))};
        lua_pop(L, 1);
        return;
    }
    lua_pop(L, 1);
    lua_createtable(L, 0, 10);
    int metatable = lua_gettop(L);
    // The events table is stored without staying on the stack, so lookup, though kind 4, lands at
    // metatable + 4 rather than + 5.
    int methods = metatable + 1, getters = metatable + 2, setters = metatable + 3, lookup = metatable + 4;
    for (int kind = 0; kind <= kLookupTable; ++kind) {
        lua_newtable(L);
        if (kind == 3) {
            lua_setfield(L, metatable, kEventsKey);
            continue;
        }
        lua_pushvalue(L, -1);
        lua_setfield(L, metatable, MemberKey(kind));
    }
    IndexOf(L, *cls);
    // The push order fixes the upvalue numbers NewIndexDispatch reads: setters 1, methods 2,
    // getters 3.
    lua_pushvalue(L, setters);
    lua_pushvalue(L, methods);
    lua_pushvalue(L, getters);
    lua_pushcclosure(L, cls->newIndexDispatch, 3);
    lua_setfield(L, metatable, "__newindex");
    lua_pushvalue(L, lookup);
    lua_pushcclosure(L, cls->indexDispatch, 1);
    lua_setfield(L, metatable, "__index");
    lua_settop(L, metatable);
    // Lua marks a userdata for finalization only if __gc is present when its metatable is set, so
    // this must be in place before the metatable is handed out.
    if (cls->finalized) {
        lua_pushcfunction(L, BoxGc);
        lua_setfield(L, metatable, "__gc");
    }
    lua_pushcfunction(L, BoxToString);
    lua_setfield(L, metatable, "__tostring");
    lua_pushstring(L, cls->name.c_str());
    lua_setfield(L, metatable, "__name");
    // Registered twice: under the class address to be found again, and as an integer reference for
    // the fast path above.
    lua_pushvalue(L, metatable);
    lua_rawsetp(L, LUA_REGISTRYINDEX, cls);
    lua_pushvalue(L, metatable);
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushinteger(L, ref);
    lua_setfield(L, metatable, kMetatableRefKey);
    last = {runtime, ref};
}

// Open addressing with linear probing, kept at most a quarter full. With 16 entries four keys fit;
// before a fifth, 5 * 4 exceeds 16 and the table doubles to 32. The size must stay a power of two
// for the mask to work. The returned member reference is valid only until an Add that grows the
// table.
std::pair<MemberIndex::Member&, MemberIndex::Anchors&> MemberIndex::Add(const void* key) {
    if ((anchors_.size() + 1) * 4 > entries_.size()) {
        std::vector<Entry> old = std::move(entries_);
        entries_.assign(old.size() * 2, Entry{});
        // Must match the new size before entries are placed again, because probing wraps with it.
        mask_ = entries_.size() - 1;
        --shift_;
        for (const Entry& entry : old) {
            if (!entry.key) continue;
            std::size_t i = Home(entry.key);
            while (entries_[i].key) i = (i + 1) & mask_;
            entries_[i] = entry;
        }
    }
    std::size_t i = Home(key);
    while (entries_[i].key && entries_[i].key != key) i = (i + 1) & mask_;
    entries_[i].key = key;
    // Creates the anchors of a new key, and their number is what the growth test counts.
    return {entries_[i].member, anchors_[key]};
}

void IndexMember(lua_State* L, const ClassInfo* cls, IndexedKind kind, int key, int value) {
    // The index identifies names by string address, so other keys stay out of it.
    if (lua_type(L, key) != LUA_TSTRING) return;
    // Made absolute because the lambdas below push onto the stack.
    key = lua_absindex(L, key);
    value = lua_absindex(L, value);
    auto [member, anchors] = IndexOf(L, *cls).Add(lua_topointer(L, key));
    // Points the reference at the value, taking a new one when there is none.
    auto anchor = [&](int& ref, int index) {
        // An existing reference is pointed at the new value, so registering a name again takes no
        // further registry slot.
        lua_pushvalue(L, index);
        if (ref) lua_rawseti(L, LUA_REGISTRYINDEX, ref);
        else ref = luaL_ref(L, LUA_REGISTRYINDEX);
    };
    auto release = [&](int& ref) {
        if (ref) luaL_unref(L, LUA_REGISTRYINDEX, ref);
        ref = 0;
    };
    // Keeps the name string alive; once collected, its address could be reused by a different
    // string.
    if (!anchors.name) anchor(anchors.name, key);
    switch (kind) {
        case IndexedKind::Setter:
            // The index stores a raw pointer into the userdata, so the reference must keep it from
            // being collected. Any getter stays, as a property may have both.
            anchor(anchors.setter, value);
            member.setter = static_cast<Accessor*>(lua_touserdata(L, value));
            break;
        case IndexedKind::Getter:
            anchor(anchors.getter, value);
            member.getter = static_cast<Accessor*>(lua_touserdata(L, value));
            // A name is either a getter or a method, and the later registration wins.
            release(member.method);
            break;
        case IndexedKind::Method:
            anchor(member.method, value);
            release(anchors.getter);
            // IndexDispatch tests the getter first, so one left here would hide the new method.
            member.getter = nullptr;
            break;
    }
}

void PushMemberTable(lua_State* L, const ClassInfo* cls, int kind) {
    PushMetatable(L, cls);
    lua_getfield(L, -1, MemberKey(kind));
    lua_remove(L, -2);
}

// Pushes the cached box and answers true, or pushes nothing and answers false.
bool PushCached(lua_State* L, const void* identity, const ClassInfo* cls) {
    PushCacheTable(L);
    if (lua_rawgetp(L, -1, identity) == LUA_TUSERDATA) {
        Box* box = ToBox(L, -1);
        // An address alone proves little: it can be reused after destruction, or be shared by an
        // object and its first base. The box must also have the same class and still resolve to
        // this address.
        if (box && box->cls == cls && box->Get() == identity) {
            lua_remove(L, -2);
            return true;
        }
    }
    lua_pop(L, 2);
    return false;
}

void StoreCached(lua_State* L, const void* identity, int index) {
    // A relative index would point elsewhere once the cache table is pushed.
    index = lua_absindex(L, index);
    PushCacheTable(L);
    lua_pushvalue(L, index);
    lua_rawsetp(L, -2, identity);
    lua_pop(L, 1);
}

// Weak values vanish only when a box is collected; this also drops entries whose box scripts still
// hold but whose object is gone. Those boxes themselves are left as they are.
std::size_t PurgeCache(lua_State* L) {
    std::size_t purged = 0;
    PushCacheTable(L);
    int cache = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, cache) != 0) {
        Box* box = ToBox(L, -1);
        // Drops the value but keeps the key, which lua_next needs to continue.
        lua_pop(L, 1);
        if (!box || !box->Get()) {
            // Assigning nil to an existing field is allowed during traversal.
            lua_pushvalue(L, -1);
            lua_pushnil(L);
            lua_rawset(L, cache);
            ++purged;
        }
    }
    lua_pop(L, 1);
    return purged;
}

// Names the class for a host object and the Lua type otherwise, as in: bad argument #2 (expected
// Engine.Rect, got number). The number is the stack index as passed in.
void ThrowBadObject(lua_State* L, int index, const ClassInfo* wanted) {
    std::string got;
    if (Box* box = ToBox(L, index)) got = box->cls->name;
    else got = luaL_typename(L, index);
    throw ArgumentError("bad argument #" + std::to_string(index) + " (expected " + wanted->name + ", got " + got + ")");
}

void ThrowDestroyed(const ClassInfo* cls) {
    throw DestroyedObjectError("attempt to use a destroyed " + cls->name +
                               ": the host object behind this handle no longer exists");
}

}  // namespace luabind::detail
