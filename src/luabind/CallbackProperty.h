#pragma once
// A host object's callback member (a std::function) as a script property:
// a Lua function written to it is kept as that function, so that scripts
// read back what they wrote; a callback set from C++ reads nil; nil clears.
//
//   luabind::AddProperty(cls, "onDown", luabind::CallbackProperty(&LongPress::onDown));
//
// Main thread only, like every call into the runtime.
#include <functional>
#include <utility>

#include "luabind/Class.h"
#include "luabind/Ref.h"

namespace luabind {

template <class... A>
struct LuaCallback {
    Function function;
    void operator()(A... args) const { function.Call<void>(std::forward<A>(args)...); }
};

template <class C, class... A>
auto CallbackProperty(std::function<void(A...)> C::*member) {
    auto get = [member](C& self) -> Function {
        const auto* stored = (self.*member).template target<LuaCallback<A...>>();
        return stored ? stored->function : Function();
    };
    auto set = [member](C& self, Function function) {
        if (function.IsEmpty())
            self.*member = nullptr;
        else
            self.*member = LuaCallback<A...>{std::move(function)};
    };
    return std::pair{get, set};
}

// Adds a getter and setter pair (as CallbackProperty makes) as one property.
template <class C, class Pair>
void AddProperty(Class<C>& cls, const char* name, Pair accessors) {
    cls.Property(name, accessors.first, accessors.second);
}

}  // namespace luabind
