/*
 * Runs coroutines on behalf of a Behaviour, resuming each one as its waits come true. A started
 * routine becomes a RoutineSlot in the Behaviour's list, and an awaited child is pushed onto the
 * same slot's stack. A co_await only notes the wait in the promise and suspends; Step later reads
 * that note to decide whether to resume. Start takes the first step at once, RunAll the later
 * ones. While walkDepth is above zero, Start and the stop methods leave finished slots in the
 * list, so that indexes and references held further up the call stack stay good.
 */
#include "engine/Routine.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/detail/World.h"

namespace engine {

namespace detail {

// One started routine: the stack of frames awaiting each other, innermost
// last.
struct RoutineSlot {
    int id = 0;
    std::vector<Routine::Handle> stack;
    // True only while a frame of this slot executes. Destroying an executing coroutine is
    // undefined behaviour, so Stop looks here first.
    bool running = false;
    bool stopRequested = false;

    void DestroyFrames() {
        // Innermost first: an outer frame's locals may be used by the inner one.
        while (!stack.empty()) {
            stack.back().destroy();
            stack.pop_back();
        }
    }
    ~RoutineSlot() { DestroyFrames(); }
};

class RoutineScheduler {
public:
    static inline int nextId = 1;
    static inline int walkDepth = 0;

    static bool Ready(const Routine::promise_type& p) {
        // Sums of float frame times drift by an ulp or so; a wait that ends
        // exactly on a frame must end in that frame.
        constexpr double kSlack = 1e-6;
        const auto& t = World::Get().time;
        switch (p.wait) {
            case Routine::WaitKind::None:
                return true;
            case Routine::WaitKind::NextFrame:
                return t.frameCount > p.frame;
            case Routine::WaitKind::ScaledTime:
                // After a suspension at time 2.0 for 0.5 seconds, until is 2.5, and a summed time
                // of 2.4999995 already passes the threshold of 2.499999. The frame test makes even
                // a wait of 0 seconds last until the next frame.
                return t.frameCount > p.frame && t.time >= p.until - kSlack;
            case Routine::WaitKind::RealTime:
                return t.frameCount > p.frame && Time::realtimeSinceStartupAsDouble() >= p.until - kSlack;
            case Routine::WaitKind::Until:
                // An empty predicate never holds, so such a wait lasts until the routine is
                // stopped.
                return t.frameCount > p.frame && p.predicate && p.predicate();
            case Routine::WaitKind::Child:
                return false;
        }
        return false;
    }

    // Resumes the slot as far as its waits allow. Returns false when the
    // routine is over.
    static bool Step(Behaviour& owner, RoutineSlot& slot) {
        // Each turn looks at the innermost frame and goes round again just when a child was pushed
        // or popped. A parent awaiting a child that awaits NextFrame takes two turns: the parent
        // runs and the child is pushed, then the child runs and Step returns true.
        while (!slot.stack.empty() && !slot.stopRequested) {
            Routine::Handle top = slot.stack.back();
            auto& promise = top.promise();
            bool ready = false;
            try {
                // The predicate runs outside any coroutine body, so its exception can't reach an
                // awaiting parent; the whole stack ends instead.
                ready = Ready(promise);
            } catch (const std::exception& e) {
                Log::Exception(e, "WaitUntil of a routine on \"" + owner.owner().name() + "\"");
                slot.DestroyFrames();
                return false;
            }
            if (!ready) return true;
            promise.wait = Routine::WaitKind::None;
            slot.running = true;
            top.resume();
            slot.running = false;
            if (slot.stopRequested) break;
            if (top.done()) {
                auto failure = promise.exception;
                top.destroy();
                slot.stack.pop_back();
                if (slot.stack.empty()) {
                    if (failure) LogFailure(owner, failure);
                    return false;
                }
                // The awaiting parent goes on in this same step.
                slot.stack.back().promise().childException = failure;
                slot.stack.back().promise().wait = Routine::WaitKind::None;
                continue;
            }
            if (promise.wait == Routine::WaitKind::Child) {
                slot.stack.push_back(std::exchange(promise.child, {}));
                continue;
            }
            return true;
        }
        slot.DestroyFrames();
        return false;
    }

    static void LogFailure(Behaviour& owner, std::exception_ptr failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            Log::Exception(e, "routine of " + owner.GetType().name() + " on \"" + owner.owner().name() + "\"");
        } catch (...) {
            Log::Error("routine of " + owner.GetType().name() + " on \"" + owner.owner().name() +
                       "\" failed with a non-standard exception");
        }
    }

    static void Compact(Behaviour& b) {
        auto& list = b.routines_;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [](const auto& s) { return s->stack.empty() && !s->running; }),
                   list.end());
    }

    static int Start(Behaviour& b, Routine routine) {
        // A refused routine never runs: its frame is destroyed with the parameter, and the caller
        // gets 0, which is no routine's id.
        if (!b.owner().activeInHierarchy()) {
            Log::Error("Coroutine couldn't be started because the game object '" + b.owner().name() +
                       "' is inactive!");
            return 0;
        }
        auto slot = std::make_unique<RoutineSlot>();
        slot->id = nextId++;
        slot->stack.push_back(routine.Release());
        RoutineSlot* raw = slot.get();
        // Kept apart because Compact may free the slot; a routine that ends in its first step
        // still returns its id.
        int id = slot->id;
        b.routines_.push_back(std::move(slot));
        ++walkDepth;
        Step(b, *raw);
        --walkDepth;
        if (walkDepth == 0) Compact(b);
        return id;
    }

    static void RunAll() {
        World& w = World::Get();
        const std::size_t count = w.behaviours.size();
        ++walkDepth;
        for (std::size_t i = 0; i < count; ++i) {
            Behaviour* b = w.behaviours[i];
            if (!b || b->routines_.empty()) continue;
            // A step may destroy its own component; the loop tests this handle before touching b
            // again.
            Ref<Behaviour> alive(b);
            // By index over the length at the start: routines started during
            // the walk began at once and wait for the next phase.
            const std::size_t n = b->routines_.size();
            for (std::size_t k = 0; k < n && alive; ++k) {
                RoutineSlot* slot = b->routines_[k].get();
                if (slot->stack.empty()) continue;
                Step(*b, *slot);
            }
        }
        --walkDepth;
        for (std::size_t i = 0; i < w.behaviours.size(); ++i)
            if (Behaviour* b = w.behaviours[i]; b && !b->routines_.empty()) Compact(*b);
    }

    static void Kill(Behaviour& b) {
        for (auto& slot : b.routines_) slot->DestroyFrames();
        b.routines_.clear();
        b.invokeRoutines_.clear();
    }

    // A slot that is executing gets only the flag, and Step destroys its frames when control comes
    // back; one that is waiting loses them at once.
    static void Stop(RoutineSlot& slot) {
        slot.stopRequested = true;
        if (!slot.running) slot.DestroyFrames();
    }
};

void RunRoutines() { RoutineScheduler::RunAll(); }

void KillRoutines(Behaviour& b) { RoutineScheduler::Kill(b); }

}  // namespace detail

using detail::RoutineScheduler;

namespace {
Routine::promise_type::Suspend Waiting(Routine::promise_type& p, Routine::WaitKind kind) {
    p.wait = kind;
    p.frame = detail::World::Get().time.frameCount;
    return {};
}
}  // namespace

Routine::promise_type::Suspend Routine::promise_type::await_transform(NextFrame) {
    return Waiting(*this, WaitKind::NextFrame);
}
Routine::promise_type::Suspend Routine::promise_type::await_transform(WaitForSeconds w) {
    until = detail::World::Get().time.time + w.seconds;
    return Waiting(*this, WaitKind::ScaledTime);
}
Routine::promise_type::Suspend Routine::promise_type::await_transform(WaitForSecondsRealtime w) {
    until = Time::realtimeSinceStartupAsDouble() + w.seconds;
    return Waiting(*this, WaitKind::RealTime);
}
Routine::promise_type::Suspend Routine::promise_type::await_transform(WaitUntil w) {
    predicate = std::move(w.predicate);
    return Waiting(*this, WaitKind::Until);
}
Routine::promise_type::ChildAwait Routine::promise_type::await_transform(Routine child) {
    // Release keeps the parameter's destructor from destroying the frame. The child has not run
    // yet: Step pushes it after this suspension and starts it in the same step, so no frame number
    // is noted.
    this->child = child.Release();
    wait = WaitKind::Child;
    return ChildAwait{this};
}

int Behaviour::StartRoutine(Routine routine) { return RoutineScheduler::Start(*this, std::move(routine)); }

void Behaviour::StopRoutine(int routineId) {
    for (auto& slot : routines_)
        if (slot->id == routineId) RoutineScheduler::Stop(*slot);
    if (RoutineScheduler::walkDepth == 0) RoutineScheduler::Compact(*this);
}

void Behaviour::StopAllRoutines() {
    for (auto& slot : routines_) RoutineScheduler::Stop(*slot);
    invokeRoutines_.clear();
    if (RoutineScheduler::walkDepth == 0) RoutineScheduler::Compact(*this);
}

int Behaviour::RunningRoutineCount() const {
    int n = 0;
    for (const auto& slot : routines_)
        if (!slot->stack.empty() && !slot->stopRequested) ++n;
    return n;
}

namespace {
// The coroutine outlives the call to Invoke, so method is taken by value and lives in the frame.
// self can stay a plain pointer because the frame is destroyed with its component.
Routine InvokeLater(Behaviour* self, std::string method, double delay) {
    co_await WaitForSeconds{delay};
    // Only this component receives the delayed call.
    if (const auto* handler = self->GetType().FindMessage(method))
        (*handler)(*self, {});
    else if (!self->OnMessage(method, {}))
        Log::Error("Trying to Invoke method: " + self->GetType().name() + "." + method + " couldn't be called.");
}
}  // namespace

void Behaviour::Invoke(std::string method, float delaySeconds) {
    int id = StartRoutine(InvokeLater(this, std::move(method), delaySeconds));
    if (id) invokeRoutines_.push_back(id);
}

void Behaviour::CancelInvoke() {
    // Taken out first, so that code run by destroying a frame can't change the list under the
    // loop. Ids of calls already made find no slot with frames left and do nothing.
    auto ids = std::move(invokeRoutines_);
    invokeRoutines_.clear();
    for (int id : ids) StopRoutine(id);
}

// Defined here, like the destructor, because both need the complete RoutineSlot to destroy
// routines_.
Behaviour::Behaviour() = default;

Behaviour::~Behaviour() { detail::KillRoutines(*this); }

}  // namespace engine
