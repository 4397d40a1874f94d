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
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "luabind/Convert.h"
#include "luabind/State.h"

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

template <class R, class... A, class Call, std::size_t... I>
int InvokeArguments(lua_State* L, int first, Call&& call, std::index_sequence<I...>) {
    std::tuple<ArgStorage<A>...> args{Convert<Plain<A>>::Get(L, first + static_cast<int>(I))...};
    if constexpr (std::is_void_v<R>) {
        call(std::forward<A>(std::get<I>(args))...);
        return 0;
    } else {
        return PushResults(L, call(std::forward<A>(std::get<I>(args))...));
    }
}

// The object (when Self is not void) is read before the arguments, so a call
// with '.' instead of ':' reports the object.
template <class F, class Self, class R, class... A>
int Invoke(lua_State* L, F& f, std::tuple<A...>*) {
    if constexpr (std::is_void_v<Self>) {
        return InvokeArguments<R, A...>(
            L, 1, [&](auto&&... args) -> decltype(auto) { return f(std::forward<decltype(args)>(args)...); },
            std::index_sequence_for<A...>{});
    } else {
        Self& self = Convert<Self>::Get(L, 1);
        return InvokeArguments<R, A...>(
            L, 2, [&](auto&&... args) -> decltype(auto) { return (self.*f)(std::forward<decltype(args)>(args)...); },
            std::index_sequence_for<A...>{});
    }
}

// A free function or functor: every Lua argument maps to a parameter.
template <class F>
struct FreeCallable final : Callable {
    using S = Signature<F>;
    explicit FreeCallable(F f) : function(std::move(f)) {}
    int Call(lua_State* L) override {
        return Invoke<F, void, typename S::Result>(L, function, static_cast<typename S::Args*>(nullptr));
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
        return Invoke<F, Self, typename S::Result>(L, function, static_cast<typename S::Args*>(nullptr));
    }
    bool Matches(lua_State* L) const override {
        return Convert<Self>::Check(L, 1) && ArgumentsFit(L, 2, static_cast<typename S::Args*>(nullptr));
    }
    F function;
};

template <class F>
std::unique_ptr<Callable> MakeCallable(F f) {
    if constexpr (std::is_member_function_pointer_v<F>) {
        return std::make_unique<MemberCallable<F>>(f);
    } else {
        return std::make_unique<FreeCallable<F>>(std::move(f));
    }
}

template <class... F>
std::vector<std::unique_ptr<Callable>> MakeOverloads(F... functions) {
    std::vector<std::unique_ptr<Callable>> overloads;
    (overloads.push_back(MakeCallable(std::move(functions))), ...);
    return overloads;
}

// Pushes the table at the dotted path under the host table, creating
// missing tables on the way.
void PushPath(lua_State* L, const std::string& fullName);

// Member tables of a class in this runtime (kept in its metatable).
enum class MemberKind { Methods, Getters, Setters };
void PushMembers(lua_State* L, const ClassInfo* cls, MemberKind kind);
// Static members live in the class table; its metatable holds the static
// getters and setters.
void PushStaticMembers(lua_State* L, int classTable, MemberKind kind);
// Copies the members of base into derived where derived has none of that name.
void InheritMembers(lua_State* L, const ClassInfo* derived, const ClassInfo* base);
void SetClassName(lua_State* L, ClassInfo* cls, const std::string& fullName);

}  // namespace detail

template <class T>
class Class {
public:
    Class(State& state, const std::string& fullName) : L_(state.L()) {
        detail::SetClassName(L_, &detail::InfoOf<T>(), fullName);
        if constexpr (std::is_polymorphic_v<T>) detail::RegisterDynamicType(typeid(T), &detail::InfoOf<T>());
        detail::PushPath(L_, fullName);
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
        }
        detail::InheritMembers(L_, &info, base);
        return *this;
    }

    template <class... F>
    Class& Function(const char* name, F... overloads) {
        detail::PushMembers(L_, &detail::InfoOf<T>(), detail::MemberKind::Methods);
        detail::PushFunction(L_, Qualified(name), detail::MakeOverloads(std::move(overloads)...));
        lua_setfield(L_, -2, name);
        lua_pop(L_, 1);
        return *this;
    }

    template <class... F>
    Class& StaticFunction(const char* name, F... overloads) {
        classTable_.Push(L_);
        detail::PushFunction(L_, Qualified(name), detail::MakeOverloads(std::move(overloads)...));
        lua_setfield(L_, -2, name);
        lua_pop(L_, 1);
        return *this;
    }

    // getter: member function or data pointer of T, or a callable taking the
    // object; setter likewise with the new value second.
    template <class G>
    Class& Property(const char* name, G getter) {
        AddInstance(detail::MemberKind::Getters, name, Accessor(getter));
        return *this;
    }
    template <class G, class S>
    Class& Property(const char* name, G getter, S setter) {
        AddInstance(detail::MemberKind::Getters, name, Accessor(getter));
        AddInstance(detail::MemberKind::Setters, name, Mutator(setter));
        return *this;
    }
    // A data member, writable unless const.
    template <class M>
    Class& Field(const char* name, M T::*member) {
        AddInstance(detail::MemberKind::Getters, name, Accessor(member));
        if constexpr (!std::is_const_v<M>) AddInstance(detail::MemberKind::Setters, name, Mutator(member));
        return *this;
    }

    template <class G>
    Class& StaticProperty(const char* name, G getter) {
        AddStatic(detail::MemberKind::Getters, name, getter);
        return *this;
    }
    template <class G, class S>
    Class& StaticProperty(const char* name, G getter, S setter) {
        AddStatic(detail::MemberKind::Getters, name, getter);
        AddStatic(detail::MemberKind::Setters, name, setter);
        return *this;
    }
    template <class V>
    Class& StaticField(const char* name, V* variable) {
        AddStatic(detail::MemberKind::Getters, name, [variable]() -> const V& { return *variable; });
        if constexpr (!std::is_const_v<V>) {
            AddStatic(detail::MemberKind::Setters, name, [variable](V value) { *variable = std::move(value); });
        }
        return *this;
    }
    template <class V>
    Class& Constant(const char* name, const V& value) {
        classTable_.RawSet(name, value);
        return *this;
    }

    const Table& table() const { return classTable_; }

private:
    using ClassInfo = detail::ClassInfo;

    std::string Qualified(const char* name) const { return detail::InfoOf<T>().name + "." + name; }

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

    template <class F>
    void AddInstance(detail::MemberKind kind, const char* name, F function) {
        detail::PushMembers(L_, &detail::InfoOf<T>(), kind);
        detail::PushFunction(L_, Qualified(name), detail::MakeOverloads(std::move(function)));
        lua_setfield(L_, -2, name);
        lua_pop(L_, 1);
    }
    template <class F>
    void AddStatic(detail::MemberKind kind, const char* name, F function) {
        classTable_.Push(L_);
        detail::PushStaticMembers(L_, lua_gettop(L_), kind);
        detail::PushFunction(L_, Qualified(name), detail::MakeOverloads(std::move(function)));
        lua_setfield(L_, -2, name);
        lua_pop(L_, 2);
    }

    lua_State* L_;
    Table classTable_;
};

// An enumeration as a table of integers at its full name.
template <class E>
void Enum(State& state, const std::string& fullName, std::initializer_list<std::pair<const char*, E>> members) {
    lua_State* L = state.L();
    detail::PushPath(L, fullName);
    for (const auto& [name, value] : members) {
        Convert<E>::Push(L, value);
        lua_setfield(L, -2, name);
    }
    lua_pop(L, 1);
}

}  // namespace luabind
