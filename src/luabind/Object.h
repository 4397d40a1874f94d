#pragma once
// How host objects live inside Lua: every object is a full userdata holding
// a Box, and the Box knows whether its object still exists.
//
// Ownership kinds:
//  - value: Lua owns a copy (ValueBox), destroyed by the collector;
//  - shared: Lua co-owns a std::shared_ptr (SharedBox);
//  - handle: a weak handle of an object owned elsewhere (HandleBox), for
//    every type with a WeakReference specialisation (engine objects); a
//    destroyed object is detected and using it raises a Lua error;
//  - static: objects that outlive every runtime (StaticLifetime), held bare.
// Handles, shared and static objects are cached by address so the same host
// object always reaches Lua as the same userdata (equality, table keys); the
// cache is weak and State::Tick drops entries whose object is gone.
// Plain values (trivially destructible, not polymorphic) are held only as
// values or bare: their metatable has no __gc, so the collector frees them
// without a finalizer pass.
//
// Thread: main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include <lua.hpp>

#include "engine/TypeName.h"

namespace luabind {

// Customisation point: how to hold an object of T that others own.
// Specialise (a constrained partial specialisation covers a whole hierarchy):
//   using Handle = ...;                       copyable weak handle
//   static Handle Make(T* object);
//   static T* Resolve(const Handle& handle);  null once the object is gone
template <class T>
struct WeakReference;

template <class T>
concept HasWeakReference = requires(T* object, const typename WeakReference<T>::Handle& handle) {
    { WeakReference<T>::Make(object) };
    { WeakReference<T>::Resolve(handle) } -> std::convertible_to<T*>;
};

// Customisation point: objects of T outlive every runtime (process-wide
// services), so bare pointers to them are safe to hand to scripts.
template <class T>
struct StaticLifetime : std::false_type {};

namespace detail {

struct ClassInfo {
    struct Base {
        ClassInfo* info;
        void* (*upcast)(void*);
    };
    std::string name;  // full script name once registered, C++ name before
    std::vector<Base> bases;
    std::vector<ClassInfo*> derived;  // classes that named this one a base
    bool registered = false;
    bool finalized = true;  // objects need __gc (false only for plain values)
    // Where the runtime that pushed an object of the class last keeps its
    // metatable (a registry reference), to spare a hash lookup per push.
    struct MetatableRef {
        std::uint64_t runtime = 0;  // State::serial
        int ref = 0;
    };
    mutable MetatableRef lastMetatable;
    std::size_t id = 0;  // process-wide, indexes the runtimes' per-class data
    // The metamethods of the objects, one instance per class so that they
    // know their class without an upvalue.
    lua_CFunction indexDispatch = nullptr;
    lua_CFunction newIndexDispatch = nullptr;
};

std::size_t NextClassId();
// Instance reads and writes of the objects of cls (their __index, __newindex).
int IndexDispatch(lua_State* L, const ClassInfo& cls);
int NewIndexDispatch(lua_State* L, const ClassInfo& cls);
template <class T>
int IndexDispatchOf(lua_State* L);
template <class T>
int NewIndexDispatchOf(lua_State* L);

template <class T>
constexpr bool kPlainValue = std::is_trivially_destructible_v<T> && !std::is_polymorphic_v<T>;

// The one ClassInfo of T (process-wide; runtimes keep their own metatables).
template <class T>
[[gnu::always_inline]] inline ClassInfo& InfoOf() {
    static ClassInfo info{engine::TypeName<T>(), {}, {}, false, !kPlainValue<T>, {}, NextClassId(),
                          &IndexDispatchOf<T>, &NewIndexDispatchOf<T>};
    return info;
}

template <class T>
int IndexDispatchOf(lua_State* L) {
    return IndexDispatch(L, InfoOf<T>());
}
template <class T>
int NewIndexDispatchOf(lua_State* L) {
    return NewIndexDispatch(L, InfoOf<T>());
}

// Registry from dynamic type to class, so a Base* of a registered Derived
// reaches Lua with Derived's members.
void RegisterDynamicType(const std::type_info& type, ClassInfo* info);
ClassInfo* FindDynamicType(const std::type_info& type);

// ptr typed as from, converted to to (from itself or one of its bases);
// null when to is neither.
void* CastTo(const ClassInfo* from, const ClassInfo* to, void* ptr);
// True when to is from or one of its bases.
bool Derives(const ClassInfo* from, const ClassInfo* to);

inline constexpr std::uint32_t kBoxMagic = 0x6C62786Fu;

struct Box {
    explicit Box(const ClassInfo* c) : cls(c) {}
    virtual ~Box() = default;
    // The object typed as cls, or null once it is gone.
    virtual void* Get() = 0;
    const ClassInfo* cls;
    std::uint32_t magic = kBoxMagic;
};

template <class T>
struct ValueBox final : Box {
    template <class... A>
    explicit ValueBox(const ClassInfo* c, A&&... args) : Box(c), value(std::forward<A>(args)...) {}
    void* Get() override { return &value; }
    T value;
};

struct SharedBox final : Box {
    SharedBox(const ClassInfo* c, std::shared_ptr<void> p, void* typed) : Box(c), owner(std::move(p)), pointer(typed) {}
    void* Get() override { return pointer; }
    std::shared_ptr<void> owner;
    void* pointer;
};

template <class T>
struct HandleBox final : Box {
    using Handle = typename WeakReference<T>::Handle;
    HandleBox(const ClassInfo* c, Handle h, bool dynamic) : Box(c), handle(std::move(h)), mostDerived(dynamic) {}
    void* Get() override {
        T* object = WeakReference<T>::Resolve(handle);
        if (!object) return nullptr;
        if constexpr (std::is_polymorphic_v<T>) {
            if (mostDerived) return dynamic_cast<void*>(object);
        }
        return static_cast<void*>(object);
    }
    Handle handle;
    bool mostDerived;
};

struct StaticBox final : Box {
    StaticBox(const ClassInfo* c, void* p) : Box(c), pointer(p) {}
    void* Get() override { return pointer; }
    void* pointer;
};

// The Box at index, or null when the value is no host object.
inline Box* ToBox(lua_State* L, int index) {
    // Null for every value but userdata; light userdata have no length.
    auto* box = static_cast<Box*>(lua_touserdata(L, index));
    if (!box || lua_rawlen(L, index) < sizeof(Box)) return nullptr;
    return box->magic == kBoxMagic ? box : nullptr;
}

// Pushes the metatable of cls in this runtime, creating an empty one when
// the class was never registered here.
void PushMetatable(lua_State* L, const ClassInfo* cls);

// Pushes the member table (0 methods, 1 getters, 2 setters, 3 event names,
// 4 the lookup of reads: methods and getters in one) of cls.
void PushMemberTable(lua_State* L, const ClassInfo* cls, int kind);
inline constexpr int kLookupTable = 4;

// A property getter or setter as the objects' metatables keep it (a
// userdata): run reads the stack as the metamethod that runs it received it
// (an instance getter's object at 1; a setter's new value at 3, after the
// object or class table and the key), pushes the results and answers their
// count, or -1 with the error message on top; no C++ object of the call
// outlives it.
struct Accessor {
    using Run = int (*)(lua_State* L, Accessor& self) noexcept;
    Accessor(Run r, std::string n) : run(r), name(std::move(n)) {}
    virtual ~Accessor() = default;
    Run run;
    std::string name;  // Class.member, for errors
};
inline constexpr int kSetterValue = 3;

// Runs the accessor at index.
inline int CallAccessor(lua_State* L, int index) noexcept {
    auto* accessor = static_cast<Accessor*>(lua_touserdata(L, index));
    return accessor->run(L, *accessor);
}

// The instance members of a class in one runtime, found by the identity of
// their name: Lua interns short strings, so a script's key is the very
// string the member was stored under, and lua_topointer answers it without
// a table lookup. Only a cache before the member tables: a key it does not
// hold (an unknown name, a long string, an integer) goes the table way.
// Every name, accessor and method it holds is anchored by a registry
// reference of its own (scripts cannot reach the registry), so no pointer
// here outlives its object while the runtime is open.
class MemberIndex {
public:
    struct Member {
        Accessor* getter = nullptr;
        Accessor* setter = nullptr;
        int method = 0;  // registry reference of the method, 0 for none
    };
    // What keeps a member's name and accessors alive (registry references,
    // 0 for none); the method's reference anchors it.
    struct Anchors {
        int name = 0;
        int getter = 0;
        int setter = 0;
    };
    // The member under key; an empty one when there is none.
    const Member& Find(const void* key) const {
        for (std::size_t i = Home(key);; i = (i + 1) & mask_) {
            const Entry& entry = entries_[i];
            // Empty entries have no key and an empty member: a null key lands there.
            if (entry.key == key || !entry.key) return entry.member;
        }
    }
    // The member under key (not null) and its anchors, added empty when new.
    // Valid until the next Add.
    std::pair<Member&, Anchors&> Add(const void* key);

private:
    struct Entry {
        const void* key = nullptr;
        Member member;
    };
    std::size_t Home(const void* key) const {
        return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(key) * 0x9E3779B97F4A7C15ull) >> shift_);
    }
    // At most a quarter full, so that a read rarely looks past its first entry.
    std::vector<Entry> entries_ = std::vector<Entry>(16);
    std::size_t mask_ = 15;
    int shift_ = 60;
    std::unordered_map<const void*, Anchors> anchors_;
};

// Records the value at value (a getter, a setter or a method, as kind says)
// for the name at key in the member index of cls, anchoring both; a getter
// or method replaces the name's read member.
enum class IndexedKind { Getter, Setter, Method };
void IndexMember(lua_State* L, const ClassInfo* cls, IndexedKind kind, int key, int value);

// Pushes the cached userdata of this object and answers true, or answers
// false and pushes nothing.
bool PushCached(lua_State* L, const void* identity, const ClassInfo* cls);
void StoreCached(lua_State* L, const void* identity, int index);
// Forgets cached userdata whose object is gone; answers how many.
std::size_t PurgeCache(lua_State* L);

// Allocates the userdata, constructs B in it and sets the metatable.
template <class B, class... A>
B* PushNewBox(lua_State* L, const ClassInfo* cls, A&&... args) {
    void* memory = lua_newuserdatauv(L, sizeof(B), 0);
    B* box = new (memory) B(cls, std::forward<A>(args)...);
    PushMetatable(L, cls);
    lua_setmetatable(L, -2);
    return box;
}

// Class and typed address of object as Lua should see it: its most derived
// registered class when T is polymorphic.
template <class T>
std::pair<const ClassInfo*, void*> DynamicClassOf(T* object, bool& mostDerived) {
    mostDerived = false;
    if constexpr (std::is_polymorphic_v<T>) {
        ClassInfo* info = FindDynamicType(typeid(*object));
        if (info && info != &InfoOf<T>()) {
            mostDerived = true;
            return {info, dynamic_cast<void*>(object)};
        }
    }
    return {&InfoOf<T>(), static_cast<void*>(const_cast<std::remove_const_t<T>*>(object))};
}

}  // namespace detail

// Pushes a host object held elsewhere (nil for null): as a handle when T has
// a WeakReference, bare when it has StaticLifetime.
template <class T>
void PushObjectPointer(lua_State* L, T* object) {
    using U = std::remove_const_t<T>;
    static_assert(HasWeakReference<U> || StaticLifetime<U>::value,
                  "host objects owned elsewhere reach Lua only through a WeakReference or with StaticLifetime");
    if (!object) {
        lua_pushnil(L);
        return;
    }
    U* mutableObject = const_cast<U*>(object);
    bool mostDerived = false;
    auto [cls, typed] = detail::DynamicClassOf<U>(mutableObject, mostDerived);
    if (detail::PushCached(L, typed, cls)) return;
    if constexpr (HasWeakReference<U>) {
        static_assert(!detail::kPlainValue<U> || std::is_trivially_destructible_v<typename WeakReference<U>::Handle>,
                      "the metatable of a plain value has no __gc to release a handle");
        detail::PushNewBox<detail::HandleBox<U>>(L, cls, WeakReference<U>::Make(mutableObject), mostDerived);
    } else {
        detail::PushNewBox<detail::StaticBox>(L, cls, typed);
    }
    detail::StoreCached(L, typed, lua_gettop(L));
}

template <class T>
void PushShared(lua_State* L, std::shared_ptr<T> object) {
    static_assert(!detail::kPlainValue<T>, "plain values reach Lua as values: their metatable has no __gc");
    if (!object) {
        lua_pushnil(L);
        return;
    }
    bool mostDerived = false;
    auto [cls, typed] = detail::DynamicClassOf<T>(object.get(), mostDerived);
    if (detail::PushCached(L, typed, cls)) return;
    detail::PushNewBox<detail::SharedBox>(L, cls, std::shared_ptr<void>(std::move(object)), typed);
    detail::StoreCached(L, typed, lua_gettop(L));
}

template <class T>
void PushValue(lua_State* L, T value) {
    detail::PushNewBox<detail::ValueBox<T>>(L, &detail::InfoOf<T>(), std::move(value));
}

// The host object of type T at index: null for nil; throws ArgumentError for
// another kind of value and DestroyedObjectError for a destroyed object.
template <class T>
T* ToObject(lua_State* L, int index);

// True when the value at index is nil or an object usable as T.
template <class T>
bool IsObject(lua_State* L, int index) {
    if (lua_isnil(L, index)) return true;
    detail::Box* box = detail::ToBox(L, index);
    return box && detail::Derives(box->cls, &detail::InfoOf<std::remove_const_t<T>>());
}

namespace detail {
[[noreturn]] void ThrowBadObject(lua_State* L, int index, const ClassInfo* wanted);
[[noreturn]] void ThrowDestroyed(const ClassInfo* cls);
}  // namespace detail

template <class T>
T* ToObject(lua_State* L, int index) {
    const detail::ClassInfo* wanted = &detail::InfoOf<std::remove_const_t<T>>();
    detail::Box* box = detail::ToBox(L, index);
    if (!box) {
        if (lua_isnil(L, index)) return nullptr;
        detail::ThrowBadObject(L, index, wanted);
    }
    void* object = box->Get();
    if (!object) detail::ThrowDestroyed(box->cls);
    if (box->cls == wanted) return static_cast<T*>(object);
    void* cast = detail::CastTo(box->cls, wanted, object);
    if (!cast) detail::ThrowBadObject(L, index, wanted);
    return static_cast<T*>(cast);
}

}  // namespace luabind
