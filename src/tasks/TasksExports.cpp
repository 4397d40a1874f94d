/*
 * Binds two awaiter types and four static timer functions into a script state, with lambdas giving
 * the templated scheduling calls concrete signatures.
 */
#include "tasks/TasksExports.h"

#include <utility>

#include "luabind/Luabind.h"
#include "tasks/GameAwaiter.h"
#include "tasks/TimerCore.h"

namespace tideshell {

void RegisterTasksExports(luabind::State& state) {
    luabind::BindAwaiter<GameAwaiter<>>(state, "GameAwaiter");
    luabind::BindAwaiter<GameAwaiter<bool>>(state, "GameAwaiterBool");
    luabind::Class<TimerCore>(state, "TimerCore")
        // The script's function goes into the wheel as it is: no shared
        // anchor, no std::function around it.
        .StaticFunction("Schedule",
                        [](float interval, luabind::UniqueFunction<void(float)> callback) {
                            // Schedule is a template with no single address to bind; the lambda's
                            // parameter type selects the instance.
                            return TimerCore::Schedule(interval, std::move(callback));
                        })
        .StaticFunction("ScheduleOnce",
                        [](float interval, luabind::UniqueFunction<void()> callback) {
                            // ScheduleOnce wraps the function to drop the elapsed seconds the
                            // wheel passes, so this one takes no argument.
                            return TimerCore::ScheduleOnce(interval, std::move(callback));
                        })
        .StaticFunction("Unschedule", &TimerCore::Unschedule)
        .StaticFunction("Delay", &TimerCore::Delay);
}

}  // namespace tideshell
