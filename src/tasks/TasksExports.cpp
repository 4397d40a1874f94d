#include "tasks/TasksExports.h"

#include "luabind/Luabind.h"
#include "tasks/GameAwaiter.h"
#include "tasks/TimerCore.h"

namespace tideshell {

void RegisterTasksExports(luabind::State& state) {
    luabind::BindAwaiter<GameAwaiter<>>(state, "GameAwaiter");
    luabind::BindAwaiter<GameAwaiter<bool>>(state, "GameAwaiterBool");
    luabind::Class<TimerCore>(state, "TimerCore")
        .StaticFunction("Schedule", &TimerCore::Schedule)
        .StaticFunction("ScheduleOnce", &TimerCore::ScheduleOnce)
        .StaticFunction("Unschedule", &TimerCore::Unschedule)
        .StaticFunction("Delay", &TimerCore::Delay);
}

}  // namespace tideshell
