#pragma once
// Binding host classes: Class<T>(state, "Namespace.Path.Name") builds the
// class table Host.Namespace.Path.Name and the metatable of T's objects.
//
//   Class<Camera>(state, "Launch.Lua.CameraShake")
//       .Base<Component>()                     bases first: their members are copied
//       .Function("ShakeCamera", &CameraShake::Shake, &CameraShake::ShakePower)
//       .Property("power", &CameraShake::power, &CameraShake::SetPower)
//       .Field("duration", &CameraShake::duration)
//       .StaticFunction("Find", &CameraShake::Find)
//       .StaticProperty("Instance", &CameraShake::Instance)
//       .Constant("MAX", 4);
//
// Functions named get_Item(index) and set_Item(index, value) make objects
// indexable: object[i] and object[i] = v with an integer i go through them.
//
// Several overloads under one name are told apart by argument count and
// kinds (the first whose every argument fits wins). Instance functions take
// the object first (member functions, or callables whose first parameter is
// T& or T*). Registration may be repeated on each new runtime; it is main
// thread only.
//
// Host functions never let a Lua error unwind through C++ frames: arguments
// are read with Convert (which throws C++ exceptions), the call runs inside
// try, and only after every C++ object of the call is destroyed is a failure
// raised as a Lua error carrying the exception's message.
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "luabind/Api.h"
#include "luabind/Convert.h"
#include "luabind/State.h"

namespace engine {
class ComponentType;
}

namespace luabind {
namespace detail {

struct Callable {
    virtual ~Callable() = default;
    // Reads the arguments from the stack, runs, pushes results; answers their
    // count. May throw.
    virtual int Call(lua_State* L) = 0;
    // The arguments on the stack fit this overload.
    virtual bool Matches(lua_State* L) const = 0;
};

// Pushes a Lua closure running the overloads under name.
void PushFunction(lua_State* L, std::string name, std::vector<std::unique_ptr<Callable>> overloads);

// Signature of a callable: free function, member function or functor.
template <class F>
struct Signature;
template <class R, class... A>
struct Signature<R (*)(A...)> {
    using Result = R;
    using Args = std::tuple<A...>;
};
template <class R, class... A>
struct Signature<R (*)(A...) noexcept> : Signature<R (*)(A...)> {};
template <class R, class C, class... A>
struct Signature<R (C::*)(A...)> {
    using Result = R;
    using Args = std::tuple<A...>;
    using Class = C;
};
template <class R, class C, class... A>
struct Signature<R (C::*)(A...) const> : Signature<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct Signature<R (C::*)(A...) noexcept> : Signature<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct Signature<R (C::*)(A...) const noexcept> : Signature<R (C::*)(A...)> {};
// A functor's parameters are those of its call operator.
template <class F>
    requires requires { &F::operator(); }
struct Signature<F> : Signature<decltype(&F::operator())> {};

template <class A>
using ArgStorage = decltype(Convert<Plain<A>>::Get(std::declval<lua_State*>(), 0));

template <class... A>
bool ArgumentsFit(lua_State* L, int first, std::tuple<A...>*) {
    if (lua_gettop(L) - first + 1 != static_cast<int>(sizeof...(A))) return false;
    int index = first;
    return (Convert<Plain<A>>::Check(L, index++) && ...);
}

// Reads argument I from stack index at(I), runs call, pushes its results.
template <class R, class... A, class At, class Call, std::size_t... I>
int InvokeArguments(lua_State* L, [[maybe_unused]] At at, Call&& call, std::index_sequence<I...>) {
    std::tuple<ArgStorage<A>...> args{Convert<Plain<A>>::Get(L, at(I))...};
    if constexpr (std::is_void_v<R>) {
        call(std::forward<A>(std::get<I>(args))...);
        return 0;
    } else {
        return PushResults(L, call(std::forward<A>(std::get<I>(args))...));
    }
}

// The object (when Self is not void) is read before the arguments, so a call
// with '.' instead of ':' reports the object.
// at(I) is the stack index of the callable's argument I (after the object).
template <class F, class Self, class R, class... A, class At>
int Invoke(lua_State* L, F& f, std::tuple<A...>*, At at) {
    if constexpr (std::is_void_v<Self>) {
        return InvokeArguments<R, A...>(
            L, at, [&](auto&&... args) -> decltype(auto) { return f(std::forward<decltype(args)>(args)...); },
            std::index_sequence_for<A...>{});
    } else {
        Self& self = Convert<Self>::Get(L, 1);
        return InvokeArguments<R, A...>(
            L, at, [&](auto&&... args) -> decltype(auto) { return (self.*f)(std::forward<decltype(args)>(args)...); },
            std::index_sequence_for<A...>{});
    }
}

// Arguments in stack order from first on.
inline auto FromIndex(int first) {
    return [first](std::size_t i) { return first + static_cast<int>(i); };
}

// A free function or functor: every Lua argument maps to a parameter.
template <class F>
struct FreeCallable final : Callable {
    using S = Signature<F>;
    explicit FreeCallable(F f) : function(std::move(f)) {}
    int Call(lua_State* L) override {
        return Invoke<F, void, typename S::Result>(L, function, static_cast<typename S::Args*>(nullptr), FromIndex(1));
    }
    bool Matches(lua_State* L) const override {
        return ArgumentsFit(L, 1, static_cast<typename S::Args*>(nullptr));
    }
    F function;
};

// A member function: the object comes first.
template <class F>
struct MemberCallable final : Callable {
    using S = Signature<F>;
    using Self = typename S::Class;
    explicit MemberCallable(F f) : function(f) {}
    int Call(lua_State* L) override {
        return Invoke<F, Self, typename S::Result>(L, function, static_cast<typename S::Args*>(nullptr), FromIndex(2));
    }
    bool Matches(lua_State* L) const override {
        return Convert<Self>::Check(L, 1) && ArgumentsFit(L, 2, static_cast<typename S::Args*>(nullptr));
    }
    F function;
};

template <class F>
using CallableOf = std::conditional_t<std::is_member_function_pointer_v<F>, MemberCallable<F>, FreeCallable<F>>;

template <class F>
std::unique_ptr<Callable> MakeCallable(F f) {
    return std::make_unique<CallableOf<F>>(std::move(f));
}

// Pushes the message of the exception being handled for the host function
// name; answers -1. Call only inside a catch block.
int PushFailure(lua_State* L, const std::string& name) noexcept;

// An accessor running its callable without a virtual call or overload choice.
template <class F>
struct TypedAccessor final : Accessor {
    TypedAccessor(std::string name, F f) : Accessor(&RunCallable, std::move(name)), callable(std::move(f)) {}
    static int RunCallable(lua_State* L, Accessor& self) noexcept {
        auto& typed = static_cast<TypedAccessor&>(self);
        try {
            return typed.callable.CallableOf<F>::Call(L);
        } catch (...) {
            return PushFailure(L, typed.name);
        }
    }
    CallableOf<F> callable;
};

// A setter, reading the new value where the write left it (kSetterValue):
// a member function of the object at 1, or a callable taking the object (at
// 1) and the value, or the value only (static setters).
template <class F>
struct TypedSetter final : Accessor {
    using S = Signature<F>;
    TypedSetter(std::string name, F f) : Accessor(&RunSetter, std::move(name)), function(std::move(f)) {}
    static int RunSetter(lua_State* L, Accessor& self) noexcept {
        auto& typed = static_cast<TypedSetter&>(self);
        try {
            typed.Set(L);
            return 0;
        } catch (...) {
            return PushFailure(L, typed.name);
        }
    }
    void Set(lua_State* L) {
        constexpr std::size_t kArity = std::tuple_size_v<typename S::Args>;
        static_assert(kArity == 1 || (kArity == 2 && !std::is_member_function_pointer_v<F>),
                      "a setter takes the new value, after the object unless it is a member function");
        auto at = [](std::size_t i) { return kArity == 2 && i == 0 ? 1 : kSetterValue; };
        if constexpr (std::is_member_function_pointer_v<F>) {
            Invoke<F, typename S::Class, typename S::Result>(L, function, static_cast<typename S::Args*>(nullptr), at);
        } else {
            Invoke<F, void, typename S::Result>(L, function, static_cast<typename S::Args*>(nullptr), at);
        }
    }
    F function;
};

// Gives the accessor userdata on top its metatable (which destroys it).
void SetAccessorMetatable(lua_State* L);

// Pushes a property getter (or, with Setter, a setter), which the objects'
// metatables run directly instead of calling a closure.
template <class F, bool Setter = false>
void PushAccessor(lua_State* L, std::string name, F function) {
    using Record = std::conditional_t<Setter, TypedSetter<F>, TypedAccessor<F>>;
    new (lua_newuserdatauv(L, sizeof(Record), 0)) Record(std::move(name), std::move(function));
    SetAccessorMetatable(L);
}

template <class... F>
std::vector<std::unique_ptr<Callable>> MakeOverloads(F... functions) {
    std::vector<std::unique_ptr<Callable>> overloads;
    (overloads.push_back(MakeCallable(std::move(functions))), ...);
    return overloads;
}

// Pushes the table at the dotted path under the host table, creating
// missing namespace tables on the way (raw access: host tables are strict).
void PushPath(lua_State* L, const std::string& fullName);
// Pushes the class table at fullName, made a class table of cls (strict
// reads and writes, static members in its metatable) when it is not yet.
void PushClassTable(lua_State* L, const std::string& fullName, const ClassInfo* cls);

// Where a member lives in this runtime (Events only marks names).
enum class Slot { Methods, Getters, Setters, Events };
enum class Side { Instance, Static };
// Static member tables of the class table at index: functions and constants
// (Methods), getters, setters.
void PushStaticMembers(lua_State* L, int classTable, Slot slot);
// Sets the value on top (popped) as the named member of cls on that side,
// and of every derived class that has none of that name: members added to a
// base later (extension methods) reach classes bound before.
void Define(lua_State* L, const ClassInfo* cls, Side side, Slot slot, const char* name);
// Copies the instance and static members of base into derived where derived
// has none of that name.
void InheritMembers(lua_State* L, const ClassInfo* derived, const ClassInfo* base);
void SetClassName(lua_State* L, ClassInfo* cls, const std::string& fullName);
// Gives the table at index the strict namespace metatable of path.
void MakeNamespace(lua_State* L, int table, const std::string& path);
// Lets a component type be named by its script name wherever the engine
// resolves type names (get or add component by name, templates).
void AliasComponentType(const std::string& fullName, const engine::ComponentType& type);
// Sets fn (on top, popped) as metamethod name of cls's objects.
void SetMetamethod(lua_State* L, const ClassInfo* cls, const char* name);
// Sets the host function on top (popped) as the class table's __call, which
// drops the class table from the arguments.
void SetConstructor(lua_State* L, int classTable);

template <class F>
constexpr bool kTakesObject = std::is_member_function_pointer_v<F>;

// The recorded signature of one overload; skip leading parameters that Lua
// passes implicitly (the object of a free function used as a method).
template <class F>
ApiSignature RecordedSignature(std::size_t skip) {
    using S = Signature<F>;
    return SignatureOf<typename S::Result>(skip, static_cast<typename S::Args*>(nullptr));
}

// What an event member keeps per class: adds a Lua handler to the object's
// event (answering a token) and removes one by its token.
struct EventHooks {
    std::string name;  // Class.member
    std::function<lua_Integer(const Ref& self, const Function& handler)> add;
    std::function<void(const Ref& self, lua_Integer token)> remove;
};

// Reading an event member answers one of these; scripts call Add and Remove.
struct EventAccess {
    Ref self;
    std::shared_ptr<const EventHooks> hooks;
    void Add(const Function& handler) const;
    void Remove(const Function& handler) const;
};
void BindEventAccess(lua_State* L);
// Drops the handler lists of destroyed objects; answers how many.
std::size_t PurgeHandlers(lua_State* L);

template <class A>
struct CallbackOf;
template <class R, class... A>
struct CallbackOf<std::function<R(A...)>> {
    static std::function<R(A...)> Make(Function function) {
        return [function = std::move(function)](A... args) -> R { return function.Call<R>(args...); };
    }
};

}  // namespace detail

// What a runtime holds under a class name, for checks of the export surface:
// whether the class exists, and the kind of the named member on the given
// side (static or instance), if it has one.
struct FoundMember {
    bool classFound = false;
    std::optional<MemberKind> kind;
};
FoundMember LookUpMember(State& state, const std::string& fullName, const std::string& member, bool isStatic);

template <class T>
class Class {
public:
    Class(State& state, const std::string& fullName) : L_(state.L()), record_(&api::Record(fullName)) {
        detail::SetClassName(L_, &detail::InfoOf<T>(), fullName);
        record_->info = &detail::InfoOf<T>();
        if constexpr (std::is_polymorphic_v<T>) detail::RegisterDynamicType(typeid(T), &detail::InfoOf<T>());
        if constexpr (requires { T::StaticType(); }) detail::AliasComponentType(fullName, T::StaticType());
        detail::PushClassTable(L_, fullName, &detail::InfoOf<T>());
        classTable_ = Table(L_, -1);
        lua_pop(L_, 1);
    }

    template <class B>
    Class& Base() {
        static_assert(std::is_base_of_v<B, T>);
        auto& info = detail::InfoOf<T>();
        ClassInfo* base = &detail::InfoOf<B>();
        bool known = false;
        for (const auto& existing : info.bases) known = known || existing.info == base;
        if (!known) {
            info.bases.push_back({base, [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); }});
            base->derived.push_back(&info);
        }
        detail::InheritMembers(L_, &info, base);
        return *this;
    }

    // Instance functions: member functions, or callables taking the object first.
    template <class... F>
    Class& Function(const char* name, F... overloads) {
        api::AddOverloads(*record_, name, false, MemberKind::Function,
                          {detail::RecordedSignature<F>(detail::kTakesObject<F> ? 0 : 1)...});
        detail::PushFunction(L_, Qualified(name), detail::MakeOverloads(std::move(overloads)...));
        detail::Define(L_, &detail::InfoOf<T>(), detail::Side::Instance, detail::Slot::Methods, name);
        return *this;
    }

    template <class... F>
    Class& StaticFunction(const char* name, F... overloads) {
        api::AddOverloads(*record_, name, true, MemberKind::Function, {detail::RecordedSignature<F>(0)...});
        detail::PushFunction(L_, Qualified(name), detail::MakeOverloads(std::move(overloads)...));
        detail::Define(L_, &detail::InfoOf<T>(), detail::Side::Static, detail::Slot::Methods, name);
        return *this;
    }

    // Host.Name(args...) builds a value: callables answering T.
    template <class... F>
    Class& Constructor(F... overloads) {
        for (auto& signature : {detail::RecordedSignature<F>(0)...}) record_->constructors.push_back(signature);
        classTable_.Push(L_);
        int table = lua_gettop(L_);
        detail::PushFunction(L_, detail::InfoOf<T>().name, detail::MakeOverloads(std::move(overloads)...));
        detail::SetConstructor(L_, table);
        lua_pop(L_, 1);
        return *this;
    }

    // A metamethod of the objects ("__add", "__eq", "__tostring", ...), with
    // overloads told apart like functions' (so 2 * v and v * 2 both fit).
    template <class... F>
    Class& Metamethod(const char* name, F... overloads) {
        std::erase_if(record_->operators, [&](const auto& entry) { return entry.first == name; });
        for (auto& signature : {detail::RecordedSignature<F>(0)...}) record_->operators.emplace_back(name, signature);
        detail::PushFunction(L_, Qualified(name), detail::MakeOverloads(std::move(overloads)...));
        detail::SetMetamethod(L_, &detail::InfoOf<T>(), name);
        return *this;
    }

    // Values behave as values: the arithmetic, comparison and equality
    // operators T has become the matching metamethods (a number on either
    // side of * and on the right of /); equality with any other kind of value
    // is false.
    Class& ValueOperators() {
        if constexpr (requires(const T& a) { { a + a } -> std::convertible_to<T>; }) {
            Metamethod("__add", [](const T& a, const T& b) -> T { return a + b; });
        }
        if constexpr (requires(const T& a) { { a - a } -> std::convertible_to<T>; }) {
            Metamethod("__sub", [](const T& a, const T& b) -> T { return a - b; });
        }
        if constexpr (requires(const T& a) { { -a } -> std::convertible_to<T>; }) {
            Metamethod("__unm", [](const T& a, const Ref&) -> T { return -a; });
        }
        if constexpr (requires(const T& a, float s) { { a * s } -> std::convertible_to<T>; }) {
            if constexpr (requires(const T& a) { { a * a } -> std::convertible_to<T>; }) {
                Metamethod(
                    "__mul", [](const T& a, const T& b) -> T { return a * b; },
                    [](const T& a, float s) -> T { return a * s; }, [](float s, const T& a) -> T { return a * s; });
            } else {
                Metamethod(
                    "__mul", [](const T& a, float s) -> T { return a * s; },
                    [](float s, const T& a) -> T { return a * s; });
            }
        } else if constexpr (requires(const T& a) { { a * a } -> std::convertible_to<T>; }) {
            Metamethod("__mul", [](const T& a, const T& b) -> T { return a * b; });
        }
        if constexpr (requires(const T& a, float s) { { a / s } -> std::convertible_to<T>; }) {
            Metamethod("__div", [](const T& a, float s) -> T { return a / s; });
        }
        if constexpr (std::equality_comparable<T>) {
            Metamethod(
                "__eq", [](const T& a, const T& b) { return a == b; }, [](const Ref&, const Ref&) { return false; });
        }
        if constexpr (requires(const T& a) { { a < a } -> std::convertible_to<bool>; }) {
            Metamethod("__lt", [](const T& a, const T& b) -> bool { return a < b; });
            Metamethod("__le", [](const T& a, const T& b) -> bool { return !(b < a); });
        }
        return *this;
    }

    // tostring(object): text(object).
    template <class F>
    Class& ToString(F text) {
        return Metamethod("__tostring", std::move(text));
    }

    // getter: member function or data pointer of T, or a callable taking the
    // object; setter likewise with the new value second.
    template <class G>
    Class& Property(const char* name, G getter) {
        RecordProperty<decltype(Accessor(getter))>(name, false, MemberKind::ReadOnly);
        AddInstance<detail::Slot::Getters>(name, Accessor(getter));
        return *this;
    }
    template <class G, class S>
    Class& Property(const char* name, G getter, S setter) {
        RecordProperty<decltype(Accessor(getter))>(name, false, MemberKind::Property);
        AddInstance<detail::Slot::Getters>(name, Accessor(getter));
        AddInstance<detail::Slot::Setters>(name, Mutator(setter));
        return *this;
    }
    // A data member, writable unless const.
    template <class M>
    Class& Field(const char* name, M T::*member) {
        RecordProperty<decltype(Accessor(member))>(name, false,
                                                   std::is_const_v<M> ? MemberKind::ReadOnly : MemberKind::Property);
        AddInstance<detail::Slot::Getters>(name, Accessor(member));
        if constexpr (!std::is_const_v<M>) AddInstance<detail::Slot::Setters>(name, Mutator(member));
        return *this;
    }

    // An event of the objects: add(T&, std::function<...>) answers a token
    // (an integer), remove(T&, token) drops that handler. Scripts write
    // object.Name:Add(fn) and object.Name:Remove(fn).
    template <class Add, class Remove>
    Class& Event(const char* name, Add add, Remove remove) {
        using AddSignature = detail::Signature<Add>;
        using Handler = std::remove_cvref_t<std::tuple_element_t<1, typename AddSignature::Args>>;
        ApiMember member{name, false, MemberKind::Event, {}, nullptr};
        member.overloads.push_back(detail::RecordedSignature<decltype(&Handler::operator())>(0));
        api::AddMember(*record_, std::move(member));
        auto hooks = std::make_shared<detail::EventHooks>();
        hooks->name = Qualified(name);
        hooks->add = [add](const Ref& self, const luabind::Function& handler) -> lua_Integer {
            return static_cast<lua_Integer>(add(Self(self), detail::CallbackOf<Handler>::Make(handler)));
        };
        hooks->remove = [remove](const Ref& self, lua_Integer token) { remove(Self(self), token); };
        detail::BindEventAccess(L_);
        AddInstance<detail::Slot::Getters>(name, [hooks = std::shared_ptr<const detail::EventHooks>(hooks)](
                                                      const Ref& self) { return detail::EventAccess{self, hooks}; });
        lua_pushboolean(L_, 1);
        detail::Define(L_, &detail::InfoOf<T>(), detail::Side::Instance, detail::Slot::Events, name);
        return *this;
    }
    // An event object member with Subscribe(handler) → id and Unsubscribe(id).
    template <class E>
    Class& Event(const char* name, E T::*event) {
        return Event(
            name, [event](T& self, typename E::Handler handler) { return (self.*event).Subscribe(std::move(handler)); },
            [event](T& self, lua_Integer id) { (self.*event).Unsubscribe(static_cast<int>(id)); });
    }

    template <class G>
    Class& StaticProperty(const char* name, G getter) {
        RecordProperty<G>(name, true, MemberKind::ReadOnly);
        AddStatic<detail::Slot::Getters>(name, getter);
        return *this;
    }
    template <class G, class S>
    Class& StaticProperty(const char* name, G getter, S setter) {
        RecordProperty<G>(name, true, MemberKind::Property);
        AddStatic<detail::Slot::Getters>(name, getter);
        AddStatic<detail::Slot::Setters>(name, setter);
        return *this;
    }
    template <class V>
    Class& StaticField(const char* name, V* variable) {
        auto getter = [variable]() -> const V& { return *variable; };
        RecordProperty<decltype(getter)>(name, true, std::is_const_v<V> ? MemberKind::ReadOnly : MemberKind::Property);
        AddStatic<detail::Slot::Getters>(name, getter);
        if constexpr (!std::is_const_v<V>) {
            AddStatic<detail::Slot::Setters>(name, [variable](V value) { *variable = std::move(value); });
        }
        return *this;
    }
    template <class V>
    Class& Constant(const char* name, const V& value) {
        api::AddMember(*record_, ApiMember{name, true, MemberKind::Constant, {}, detail::NamerOf<V>()});
        Convert<Plain<V>>::Push(L_, value);
        detail::Define(L_, &detail::InfoOf<T>(), detail::Side::Static, detail::Slot::Methods, name);
        return *this;
    }

    const Table& table() const { return classTable_; }

private:
    using ClassInfo = detail::ClassInfo;

    std::string Qualified(const char* name) const { return detail::InfoOf<T>().name + "." + name; }

    // The object behind an event's handle (throws for a destroyed one).
    static T& Self(const Ref& self) {
        lua_State* L = self.MainState();
        detail::StackRestore restore{L, lua_gettop(L)};
        self.Push(L);
        return Convert<T>::Get(L, -1);
    }

    template <class G>
    void RecordProperty(const char* name, bool isStatic, MemberKind kind) {
        using R = typename detail::Signature<G>::Result;
        api::AddMember(*record_, ApiMember{name, isStatic, kind, {}, detail::NamerOf<R>()});
    }

    template <class G>
    static auto Accessor(G getter) {
        if constexpr (std::is_member_object_pointer_v<G>) {
            return [getter](T& self) -> const auto& { return self.*getter; };
        } else {
            return getter;
        }
    }
    template <class S>
    static auto Mutator(S setter) {
        if constexpr (std::is_member_object_pointer_v<S>) {
            using V = std::remove_cvref_t<decltype(std::declval<T&>().*setter)>;
            return [setter](T& self, V value) { self.*setter = std::move(value); };
        } else {
            return setter;
        }
    }

    template <detail::Slot kSlot, class F>
    void AddInstance(const char* name, F function) {
        AddAccessor<kSlot>(detail::Side::Instance, name, std::move(function));
    }
    template <detail::Slot kSlot, class F>
    void AddStatic(const char* name, F function) {
        AddAccessor<kSlot>(detail::Side::Static, name, std::move(function));
    }
    template <detail::Slot kSlot, class F>
    void AddAccessor(detail::Side side, const char* name, F function) {
        detail::PushAccessor<F, kSlot == detail::Slot::Setters>(L_, Qualified(name), std::move(function));
        detail::Define(L_, &detail::InfoOf<T>(), side, kSlot, name);
    }

    lua_State* L_;
    ApiClass* record_;
    Table classTable_;
};

namespace detail {
void PushEnumTable(lua_State* L, const std::string& fullName);
}  // namespace detail

// An enumeration as a strict table of integer constants at its full name;
// members as (name, value) pairs in any range.
template <class E, class Members>
void Enum(State& state, const std::string& fullName, const Members& members) {
    lua_State* L = state.L();
    ApiClass& record = api::Record(fullName);
    record.isEnum = true;
    record.enumValues.clear();
    api::NameEnum(typeid(E), fullName);
    detail::PushEnumTable(L, fullName);
    detail::PushStaticMembers(L, -1, detail::Slot::Methods);
    for (const auto& [name, value] : members) {
        record.enumValues.emplace_back(name, std::to_string(static_cast<long long>(value)));
        Convert<E>::Push(L, value);
        lua_setfield(L, -2, std::string(name).c_str());
    }
    lua_pop(L, 2);
}
template <class E>
void Enum(State& state, const std::string& fullName, std::initializer_list<std::pair<const char*, E>> members) {
    Enum<E, std::initializer_list<std::pair<const char*, E>>>(state, fullName, members);
}

}  // namespace luabind
