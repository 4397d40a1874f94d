#include "tasks/TimerCore.h"

#include <memory>
#include <utility>

#include "engine/FrameLoop.h"

namespace tideshell {
namespace {

struct WheelSlot {
    std::unique_ptr<TimerLayering> wheel;
    TimerLayering::TickSource tickSource;
    bool attachOnFirstUse = true;
};

// Never destroyed, like the hook below: objects that own timers may be
// destroyed at exit after this file's statics would be, and unschedule then;
// and the hook registry may be gone first.
WheelSlot& Slot() {
    static auto* slot = new WheelSlot();
    return *slot;
}

engine::FrameLoop::HookHandle& Hook() {
    static auto* hook = new engine::FrameLoop::HookHandle();
    return *hook;
}

}  // namespace

TimerLayering& TimerCore::MakeWheel() {
    WheelSlot& slot = Slot();
    if (!slot.wheel) {
        slot.wheel = std::make_unique<TimerLayering>(slot.tickSource);
        wheel_ = slot.wheel.get();
        if (slot.attachOnFirstUse) AttachToFrameLoop();
    }
    return *slot.wheel;
}

void TimerCore::AttachToFrameLoop() {
    Slot().attachOnFirstUse = false;
    if (!Hook().active()) Hook() = engine::FrameLoop::AddSystemHook("TimerCore", [] { TimerCore::Run(); });
}

void TimerCore::DetachFromFrameLoop() {
    Slot().attachOnFirstUse = false;
    Hook().Reset();
}

bool TimerCore::IsAttachedToFrameLoop() { return Hook().active(); }

void TimerCore::Reset(TimerLayering::TickSource tickSource) {
    WheelSlot& slot = Slot();
    // Out of the slot before it dies: a callback's captures may unschedule
    // from their destructors, and must not reach the dying wheel.
    auto old = std::move(slot.wheel);
    wheel_ = nullptr;
    slot.tickSource = std::move(tickSource);
    old.reset();
    auto fresh = std::make_unique<TimerLayering>(slot.tickSource);
    wheel_ = fresh.get();
    slot.wheel = std::move(fresh);
    if (slot.attachOnFirstUse) AttachToFrameLoop();
}

GameAwaiter<> TimerCore::Delay(float interval) {
    GameAwaiterSource<> source;
    // Straight into the wheel: the source fits its callback storage, so a
    // delay allocates nothing beyond the awaiter itself.
    Wheel().AddTimer(ToMilliseconds(interval), false, [source](float) mutable { source.SetResult(); });
    return source.Awaiter();
}

}  // namespace tideshell
