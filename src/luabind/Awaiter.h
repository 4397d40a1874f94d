#pragma once
// Awaiters in Lua: any awaiter type with IsCompleted(), OnCompleted(function)
// and GetResult() (the shell's GameAwaiter) bound as a class. Scripts read
// `IsCompleted`, attach a continuation with `OnCompleted(fn)` and read the
// result with `GetResult()` (a stored failure is raised as a Lua error);
// inside a coroutine, `Host.Await(awaiter)` suspends until completion and
// answers the result.
#include <functional>
#include <string>
#include <type_traits>

#include "luabind/Class.h"

namespace luabind {

template <class A>
concept Awaitable = requires(A& awaiter, std::function<void()> continuation) {
    { awaiter.IsCompleted() } -> std::convertible_to<bool>;
    awaiter.OnCompleted(continuation);
    awaiter.GetResult();
};

template <Awaitable A>
Class<A> BindAwaiter(State& state, const std::string& fullName) {
    Class<A> cls(state, fullName);
    cls.Property("IsCompleted", [](A& awaiter) { return awaiter.IsCompleted(); })
        .Function("OnCompleted",
                  [](A& awaiter, std::function<void()> continuation) { awaiter.OnCompleted(std::move(continuation)); })
        .Function("GetResult", [](A& awaiter) -> decltype(auto) { return awaiter.GetResult(); });
    return cls;
}

}  // namespace luabind
