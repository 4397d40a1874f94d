// Timers on a fake clock, on the same work: add 100 000 timers with random
// intervals up to 60 s, cancel half, advance 60 s one millisecond at a time
// and fire the rest.
//  - The production path: TimerCore scheduling with the callbacks the shell
//    and the scripts really pass (a connection's retry step, a window's
//    one-shot wrapping its caller's function, a Lua function converted by the
//    binding), against a binary heap with lazy cancellation holding the same
//    callables in the same allocation-free storage. Anything the wheel leaves
//    for its next Run after a cancel is counted in the cancel; the heap drops
//    a cancelled callback at once and its entry when it reaches the top.
//    Each phase is timed in thread CPU time, and the two sides run in
//    alternating rounds, the fastest phase of each counting.
//  - The bare wheel against libuv's intrusive timers (no closures on either
//    side), and an idle advanced millisecond with 100 000 timers pending
//    beyond the window, and one Run catching up a 60 000 ms pause over them.
#include <benchmark/benchmark.h>
#include <uv.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <queue>
#include <random>
#include <vector>

#include "GoalRounds.h"
#include "luabind/Luabind.h"
#include "tasks/LifeToken.h"
#include "tasks/TimerCallback.h"
#include "tasks/TimerCore.h"
#include "tasks/TimerLayering.h"

namespace {

using tideshell::TimerCore;
using tideshell::TimerLayering;
using tideshell::LifeToken;

constexpr int kTimers = 100000;
constexpr std::uint32_t kWindowMs = 60000;

// Thread CPU time, in seconds: a phase leaves out the time others had the core.
double CpuNow() { return bench::ThreadCpuSeconds(); }
double NanosSince(double start) { return (CpuNow() - start) * 1e9; }

struct Workload {
    std::vector<std::uint32_t> intervals;  // 1 .. 60 000 ms
    std::vector<int> cancelled;            // indices of the half that is cancelled
    std::vector<std::uint32_t> beyond;     // 60 001 .. 120 000 ms
};

const Workload& Work() {
    static const Workload work = [] {
        Workload w;
        std::mt19937 rng(20261223);
        std::uniform_int_distribution<std::uint32_t> within(1, kWindowMs);
        std::uniform_int_distribution<std::uint32_t> after(kWindowMs + 1, 2 * kWindowMs);
        for (int i = 0; i < kTimers; ++i) w.intervals.push_back(within(rng));
        for (int i = 0; i < kTimers; ++i) w.beyond.push_back(after(rng));
        std::vector<int> order(kTimers);
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), rng);
        w.cancelled.assign(order.begin(), order.begin() + kTimers / 2);
        return w;
    }();
    return work;
}

// Best (lowest) phase times over the iterations, in ns.
struct Phases {
    double add = 1e300, cancel = 1e300, advance = 1e300, idle = 1e300, catchUp = 1e300;
    long fired = 0;
    void Keep(double a, double c, double adv, long f) {
        if (a + c < add + cancel) add = a, cancel = c;
        if (adv < advance) advance = adv, fired = f;
    }
};
Phases g_wheel, g_heap, g_uv;
double g_wheelDrop = 1e300;
double g_wheelBurst = 1e300;

void Report(benchmark::State& state, const Phases& p) {
    state.counters["ns/add"] = p.add / kTimers;
    state.counters["ns/cancel"] = p.cancel / (kTimers / 2);
    state.counters["ns/fired"] = p.fired ? p.advance / p.fired : 0;
    state.counters["ns/ms"] = p.advance / kWindowMs;
    state.counters["ns/idle-ms"] = p.idle / kWindowMs;
}

// --- our wheel ---------------------------------------------------------------

// One long-lived wheel per phase, as in the process: its node pool and id
// table are warm after the first iteration, as they are in a running shell.
void BM_Wheel(benchmark::State& state) {
    const Workload& w = Work();
    std::uint32_t tick = 0;
    long fired = 0;
    TimerLayering wheel([&tick] { return tick; });
    TimerLayering idleWheel([&tick] { return tick; });
    std::vector<std::int32_t> ids(kTimers);
    for (auto _ : state) {
        std::uint32_t base = tick;
        double start = CpuNow();
        for (int i = 0; i < kTimers; ++i) ids[i] = wheel.AddTimer(w.intervals[i], false, [&fired](float) { ++fired; });
        double add = NanosSince(start);
        start = CpuNow();
        for (int i : w.cancelled) wheel.RemoveTimer(ids[i]);
        double cancel = NanosSince(start);
        // The wheel drops cancelled timers in its next Run (measured apart
        // here), as the heap drops them when they reach its top (inside its
        // advance).
        start = CpuNow();
        wheel.Run();
        g_wheelDrop = std::min(g_wheelDrop, NanosSince(start));
        fired = 0;
        start = CpuNow();
        for (std::uint32_t ms = 0; ms <= kWindowMs; ++ms) {
            tick = base + ms + 1;
            wheel.Run();
        }
        double advance = NanosSince(start);
        benchmark::DoNotOptimize(fired);
        g_wheel.Keep(add, cancel, advance, fired);

        // Idle: every timer pending beyond the window, one Run per ms.
        idleWheel.Run();
        base = tick;
        for (std::uint32_t interval : w.beyond) ids[0] = idleWheel.AddTimer(interval, false, [&fired](float) { ++fired; });
        start = CpuNow();
        for (std::uint32_t ms = 1; ms <= kWindowMs; ++ms) {
            tick = base + ms;
            idleWheel.Run();
        }
        g_wheel.idle = std::min(g_wheel.idle, NanosSince(start));
        tick += 2 * kWindowMs + 1;
        idleWheel.Run();  // fire them all: the wheel is empty again

        // Catch-up: the same timers, one Run after a 60 000 ms pause.
        base = tick;
        for (std::uint32_t interval : w.beyond) idleWheel.AddTimer(interval, false, [&fired](float) { ++fired; });
        tick = base + kWindowMs;
        start = CpuNow();
        idleWheel.Run();
        g_wheel.catchUp = std::min(g_wheel.catchUp, NanosSince(start));
        tick += kWindowMs + 1;
        idleWheel.Run();

        // Burst: the scenario's timers fired by one Run after the window
        // (the cancelled ones dropped by a Run before).
        base = tick;
        for (int i = 0; i < kTimers; ++i) ids[i] = wheel.AddTimer(w.intervals[i], false, [&fired](float) { ++fired; });
        for (int i : w.cancelled) wheel.RemoveTimer(ids[i]);
        wheel.Run();
        fired = 0;
        tick = base + kWindowMs + 1;
        start = CpuNow();
        wheel.Run();
        if (fired > 0) g_wheelBurst = std::min(g_wheelBurst, NanosSince(start) / fired);
    }
    Report(state, g_wheel);
}

// --- binary heap with lazy cancellation ---------------------------------------

// A heap entry: due tick, then filing order.
struct HeapEntry {
    std::uint64_t due;
    std::uint32_t id;
    bool operator>(const HeapEntry& other) const { return due != other.due ? due > other.due : id > other.id; }
};

class HeapTimers {
public:
    explicit HeapTimers(const std::uint64_t& now) : now_(now) {}
    // Forgets every record, keeping the storage.
    void Clear() {
        records_.clear();
        while (!heap_.empty()) heap_.pop();
    }
    std::uint32_t Add(std::uint64_t interval, std::function<void(float)> callback) {
        auto id = static_cast<std::uint32_t>(records_.size());
        records_.push_back({std::move(callback), now_, false});
        heap_.push({now_ + interval, id});
        return id;
    }
    void Cancel(std::uint32_t id) { records_[id].cancelled = true; }
    // Fires what is due strictly before now, as the wheel does.
    void Run() {
        while (!heap_.empty() && heap_.top().due < now_) {
            Entry entry = heap_.top();
            heap_.pop();
            Record& record = records_[entry.id];
            if (record.cancelled) continue;
            record.callback(static_cast<float>(now_ - record.start) / 1000.0f);
            record.callback = nullptr;
        }
    }

private:
    using Entry = HeapEntry;
    struct Record {
        std::function<void(float)> callback;
        std::uint64_t start;
        bool cancelled;
    };
    const std::uint64_t& now_;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> heap_;
    std::vector<Record> records_;
};

void BM_Heap(benchmark::State& state) {
    const Workload& w = Work();
    std::uint64_t now = 0;
    long fired = 0;
    HeapTimers heap(now);
    std::vector<std::uint32_t> ids(kTimers);
    for (auto _ : state) {
        heap.Clear();
        now = 0;
        double start = CpuNow();
        for (int i = 0; i < kTimers; ++i) ids[i] = heap.Add(w.intervals[i], [&fired](float) { ++fired; });
        double add = NanosSince(start);
        start = CpuNow();
        for (int i : w.cancelled) heap.Cancel(ids[i]);
        double cancel = NanosSince(start);
        fired = 0;
        start = CpuNow();
        for (std::uint32_t ms = 0; ms <= kWindowMs; ++ms) {
            now = ms + 1;
            heap.Run();
        }
        double advance = NanosSince(start);
        benchmark::DoNotOptimize(fired);
        g_heap.Keep(add, cancel, advance, fired);

        heap.Clear();
        now = 0;
        for (std::uint32_t interval : w.beyond) heap.Add(interval, [&fired](float) { ++fired; });
        start = CpuNow();
        for (std::uint32_t ms = 1; ms <= kWindowMs; ++ms) {
            now = ms;
            heap.Run();
        }
        g_heap.idle = std::min(g_heap.idle, NanosSince(start));
    }
    Report(state, g_heap);
}

// --- the production path ------------------------------------------------------

// The callbacks of the production path, made afresh for every timer as their
// owners make them when they schedule, each handed on as its own type (the
// shell's callers pass their lambdas straight to TimerCore).
enum class Caller { Connection, Window, Script };

struct Callbacks {
    long fired = 0;
    LifeToken life;
    bool timersListed = true;  // a window's list of its timers, as UIWnd keeps it
    luabind::State lua;
    int scriptFunction = 0;  // stack index of the script's handler
    Callbacks() {
        lua.DoString("fired = 0\nfunction onTimer() fired = fired + 1 end");
        lua_getglobal(lua.L(), "onTimer");
        scriptFunction = lua_gettop(lua.L());
    }
    // Calls schedule with the callable caller passes for its attempt'th timer.
    template <class Schedule>
    auto With(Caller caller, std::int32_t attempt, Schedule&& schedule) {
        switch (caller) {
            case Caller::Connection:
                // NetComponent's retry: owner, life handle, attempt, whether to log.
                return schedule([owner = this, alive = life.Watch(), attempt, announce = attempt % 7 == 0] {
                    if (!alive.Alive() || attempt < 0) return;
                    if (announce) benchmark::DoNotOptimize(attempt);
                    ++owner->fired;
                });
            case Caller::Window:
                // UIWnd::ScheduleOnce: the window and its life handle around its caller's function.
                return schedule([window = this, alive = life.Watch(), callback = [this] { ++fired; }]() mutable {
                    if (alive.Alive() && window->timersListed) benchmark::DoNotOptimize(window);
                    callback();
                });
            case Caller::Script:
                // What the binding hands TimerCore for Host.TimerCore.ScheduleOnce(s, f).
                return schedule(luabind::Convert<luabind::UniqueFunction<void()>>::Get(lua.L(), scriptFunction));
        }
        return decltype(schedule([] {}))();
    }
    long ScriptFired() {
        lua_getglobal(lua.L(), "fired");
        const long n = static_cast<long>(lua_tointeger(lua.L(), -1));
        lua_pop(lua.L(), 1);
        return n;
    }
};

// Which caller files timer i: the shell's two alone, or the scripts' third too.
using CallerMix = Caller (*)(int);
Caller ShellMix(int i) { return i % 2 == 0 ? Caller::Connection : Caller::Window; }
Caller FullMix(int i) { return i % 3 == 0 ? Caller::Connection : i % 3 == 1 ? Caller::Window : Caller::Script; }

// A binary heap with lazy cancellation over the same callables, kept in the
// same allocation-free callback storage as the wheel's (TimerCallback): a
// cancel drops the callback at once and leaves the entry to be popped.
class HeapOnTheProductionPath {
public:
    explicit HeapOnTheProductionPath(const std::uint64_t& now) : now_(now) {}
    // Forgets every timer, keeping both arrays' capacity, as a long-lived
    // queue would.
    void Clear() {
        records_.clear();
        heap_.clear();
    }
    template <class F>
    std::uint32_t Add(std::uint64_t interval, F&& callback) {
        auto id = static_cast<std::uint32_t>(records_.size());
        // Built in its record, moved no more often than the wheel moves it.
        records_.emplace_back().callback.Emplace([callback = std::forward<F>(callback)](float) mutable { callback(); });
        heap_.push_back({now_ + interval, id});
        std::push_heap(heap_.begin(), heap_.end(), std::greater<Entry>());
        return id;
    }
    void Cancel(std::uint32_t id) { records_[id].callback.Reset(); }
    void Run() {
        while (!heap_.empty() && heap_.front().due < now_) {
            const std::uint32_t id = heap_.front().id;
            std::pop_heap(heap_.begin(), heap_.end(), std::greater<Entry>());
            heap_.pop_back();
            auto callback = std::move(records_[id].callback);
            if (callback) callback(0.0f);
        }
    }

private:
    using Entry = HeapEntry;
    struct Record {
        tideshell::TimerCallback callback;
    };
    const std::uint64_t& now_;
    std::vector<Entry> heap_;  // a binary min-heap
    std::vector<Record> records_;
};

// glibc puts small freed chunks aside and consolidates them at the next
// large request, whoever makes it. Each timed phase ends with one, so that
// it pays for what it freed itself and not for the phase before it (the
// wheel grows a slot's list by realloc while filing; the heap frees and
// grows its array between iterations, outside the timing).
void SettleAllocator() {
    void* block = std::malloc(4096);
    benchmark::DoNotOptimize(block);
    std::free(block);
}

// Best phases of the production path, ns: add, cancel with the drop, and
// the whole advance over the window (idle milliseconds included) per fired.
struct ProductionPhases {
    double add = 1e300, cancel = 1e300, advance = 1e300;
    long fired = 0;
    bool measured() const { return fired > 0; }
    double AddCancel() const { return add / kTimers + cancel / (kTimers / 2); }
    double Fire() const { return advance / fired; }
};
ProductionPhases g_coreShell, g_coreFull, g_heapShell, g_heapFull;

void KeepBest(ProductionPhases& best, double add, double cancel, double advance, long fired) {
    if (add + cancel < best.add + best.cancel) best.add = add, best.cancel = cancel;
    if (advance < best.advance) best.advance = advance, best.fired = fired;
}

void BM_TimerCore(benchmark::State& state, CallerMix mix, ProductionPhases* best) {
    const Workload& w = Work();
    Callbacks callbacks;
    std::uint32_t tick = 0;
    TimerCore::Reset([&tick] { return tick; });
    std::vector<std::int32_t> ids(kTimers);
    for (auto _ : state) {
        const std::uint32_t base = tick;
        double start = CpuNow();
        for (int i = 0; i < kTimers; ++i) {
            const float interval = static_cast<float>(w.intervals[i]) / 1000.0f;
            ids[i] = callbacks.With(mix(i), i, [interval](auto&& callback) {
                return TimerCore::ScheduleOnce(interval, std::forward<decltype(callback)>(callback));
            });
        }
        SettleAllocator();
        const double add = NanosSince(start);
        start = CpuNow();
        for (int i : w.cancelled) TimerCore::Unschedule(ids[i]);
        TimerCore::Run();  // the deferred drop of the cancelled timers
        SettleAllocator();
        const double cancel = NanosSince(start);
        const long before = callbacks.fired + callbacks.ScriptFired();
        start = CpuNow();
        for (std::uint32_t ms = 0; ms <= kWindowMs; ++ms) {
            tick = base + ms + 1;
            TimerCore::Run();
        }
        SettleAllocator();
        const double advance = NanosSince(start);
        KeepBest(*best, add, cancel, advance, callbacks.fired + callbacks.ScriptFired() - before);
    }
    TimerCore::Reset();
}

void BM_HeapProduction(benchmark::State& state, CallerMix mix, ProductionPhases* best) {
    const Workload& w = Work();
    Callbacks callbacks;
    std::uint64_t now = 0;
    HeapOnTheProductionPath heap(now);
    std::vector<std::uint32_t> ids(kTimers);
    for (auto _ : state) {
        heap.Clear();
        now = 0;
        double start = CpuNow();
        for (int i = 0; i < kTimers; ++i) {
            ids[i] = callbacks.With(mix(i), i, [&heap, interval = w.intervals[i]](auto&& callback) {
                return heap.Add(interval, std::forward<decltype(callback)>(callback));
            });
        }
        SettleAllocator();
        const double add = NanosSince(start);
        start = CpuNow();
        for (int i : w.cancelled) heap.Cancel(ids[i]);
        SettleAllocator();
        const double cancel = NanosSince(start);
        const long before = callbacks.fired + callbacks.ScriptFired();
        start = CpuNow();
        for (std::uint32_t ms = 0; ms <= kWindowMs; ++ms) {
            now = ms + 1;
            heap.Run();
        }
        SettleAllocator();
        const double advance = NanosSince(start);
        KeepBest(*best, add, cancel, advance, callbacks.fired + callbacks.ScriptFired() - before);
    }
}

// --- libuv ----------------------------------------------------------------------

// libuv reads the real clock in uv_run; the fake clock sets the loop's time
// and fires what is due the way the loop does (stop, re-arm, call).
void UvFireDue(uv_loop_t* loop, std::uint64_t now) {
    loop->time = now;
    for (;;) {
        auto* node = static_cast<char*>(loop->timer_heap.min);
        if (!node) break;
        auto* handle = reinterpret_cast<uv_timer_t*>(node - offsetof(uv_timer_t, heap_node));
        // uv runs timers due at or before its time; now - 1 keeps "strictly
        // before now" like the other two.
        if (handle->timeout >= now) break;
        uv_timer_stop(handle);
        uv_timer_again(handle);
        handle->timer_cb(handle);
    }
}

void UvCount(uv_timer_t* handle) { ++*static_cast<long*>(handle->data); }

void BM_Libuv(benchmark::State& state) {
    const Workload& w = Work();
    uv_loop_t loop;
    uv_loop_init(&loop);
    std::vector<uv_timer_t> handles(kTimers);
    long fired = 0;
    for (auto& handle : handles) {
        uv_timer_init(&loop, &handle);
        handle.data = &fired;
    }
    for (auto _ : state) {
        loop.time = 0;
        double start = CpuNow();
        for (int i = 0; i < kTimers; ++i) uv_timer_start(&handles[i], UvCount, w.intervals[i], 0);
        double add = NanosSince(start);
        start = CpuNow();
        for (int i : w.cancelled) uv_timer_stop(&handles[i]);
        double cancel = NanosSince(start);
        fired = 0;
        start = CpuNow();
        for (std::uint32_t ms = 0; ms <= kWindowMs; ++ms) UvFireDue(&loop, ms + 1);
        double advance = NanosSince(start);
        benchmark::DoNotOptimize(fired);
        g_uv.Keep(add, cancel, advance, fired);

        loop.time = 0;
        for (int i = 0; i < kTimers; ++i) uv_timer_start(&handles[i], UvCount, w.beyond[i], 0);
        start = CpuNow();
        for (std::uint32_t ms = 1; ms <= kWindowMs; ++ms) UvFireDue(&loop, ms);
        g_uv.idle = std::min(g_uv.idle, NanosSince(start));
        for (auto& handle : handles) uv_timer_stop(&handle);
    }
    Report(state, g_uv);
    for (auto& handle : handles) uv_close(reinterpret_cast<uv_handle_t*>(&handle), nullptr);
    uv_run(&loop, UV_RUN_DEFAULT);
    uv_loop_close(&loop);
}

void BM_TimerCoreShell(benchmark::State& state) { BM_TimerCore(state, ShellMix, &g_coreShell); }
void BM_HeapShell(benchmark::State& state) { BM_HeapProduction(state, ShellMix, &g_heapShell); }
void BM_TimerCoreWithScripts(benchmark::State& state) { BM_TimerCore(state, FullMix, &g_coreFull); }
void BM_HeapWithScripts(benchmark::State& state) { BM_HeapProduction(state, FullMix, &g_heapFull); }

// Short runs of every queue in alternating rounds, the best phase of each
// kept: the speed of a shared host changes over seconds, and a slow spell
// then passes without deciding the figures.
constexpr int kRounds = 5;
constexpr double kSecondsPerRun = 0.4;
const bool g_registered = [] {
    bench::RegisterRounds(kRounds,
                          {{"BM_TimerCore/shell", BM_TimerCoreShell},
                           {"BM_HeapProduction/shell", BM_HeapShell},
                           {"BM_TimerCore/with_scripts", BM_TimerCoreWithScripts},
                           {"BM_HeapProduction/with_scripts", BM_HeapWithScripts},
                           {"BM_Wheel", BM_Wheel},
                           {"BM_Heap", BM_Heap},
                           {"BM_Libuv", BM_Libuv}},
                          [](benchmark::internal::Benchmark* b) { b->MinTime(kSecondsPerRun)->Unit(benchmark::kMillisecond); });
    return true;
}();

void NotMeasured(const char* goal, const char* target) { std::printf("goal %s: not measured (target %s)\n", goal, target); }

void PrintProductionPath() {
    std::printf("\nproduction path (TimerCore, callbacks as their callers make them)\n");
    std::printf("%-28s %12s %16s %18s\n", "", "ns/add", "ns/cancel+drop", "ns/fired (window)");
    const struct {
        const char* name;
        const ProductionPhases& p;
    } rows[] = {{"TimerCore, shell callers", g_coreShell},
                {"heap, shell callers", g_heapShell},
                {"TimerCore, a third scripts", g_coreFull},
                {"heap, a third scripts", g_heapFull}};
    for (const auto& row : rows) {
        if (!row.p.measured()) continue;
        std::printf("%-28s %12.1f %16.1f %18.1f\n", row.name, row.p.add / kTimers, row.p.cancel / (kTimers / 2),
                    row.p.Fire());
    }
    if (g_coreShell.measured() && g_heapShell.measured())
        std::printf("add+cancel, shell callers alone: heap %.1f ns, TimerCore %.1f ns (%.2fx)\n",
                    g_heapShell.AddCancel(), g_coreShell.AddCancel(), g_heapShell.AddCancel() / g_coreShell.AddCancel());
    if (g_coreFull.measured() && g_heapFull.measured()) {
        std::printf("firing with a third of the callbacks in Lua: heap %.1f ns, TimerCore %.1f ns per fired timer\n",
                    g_heapFull.Fire(), g_coreFull.Fire());
        std::printf("heap on the production path, callbacks of shell and scripts: %.1f ns per add+cancel\n",
                    g_heapFull.AddCancel());
        std::printf("goal timer-add-cancel-vs-heap: %.2fx (target >= 2x)\n", g_heapFull.AddCancel() / g_coreFull.AddCancel());
    } else {
        NotMeasured("timer-add-cancel-vs-heap", ">= 2x");
    }
    // Every millisecond of the window stepped, idle ones included, over the
    // timers it fired.
    if (g_coreShell.measured() && g_heapShell.measured()) {
        std::printf("heap on the production path, shell callers: %.1f ns per fired timer (window stepping included)\n",
                    g_heapShell.Fire());
        std::printf("goal timer-fire: %.1f ns (target < 20 ns)\n", g_coreShell.Fire());
    } else {
        NotMeasured("timer-fire", "< 20 ns");
    }
}

void PrintBareWheel() {
    const bool wheelRan = g_wheel.fired > 0;
    struct Row {
        const char* name;
        const Phases& p;
    };
    const Row rows[] = {{"wheel", g_wheel}, {"heap", g_heap}, {"libuv", g_uv}};
    std::printf("\nbare queues (no closures)\n%-6s %10s %10s %10s %10s %12s\n", "", "ns/add", "ns/cancel", "ns/fired",
                "ns/ms", "ns/idle-ms");
    for (const Row& row : rows) {
        const Phases& p = row.p;
        if (p.fired == 0) continue;
        std::printf("%-6s %10.1f %10.1f %10.1f %10.1f %12.1f\n", row.name, p.add / kTimers, p.cancel / (kTimers / 2),
                    p.advance / p.fired, p.advance / kWindowMs, p.idle / kWindowMs);
    }
    auto addCancel = [](const Phases& p) { return p.add / kTimers + p.cancel / (kTimers / 2); };
    if (wheelRan) {
        std::printf("wheel deferred drop of cancelled timers (next Run): %.1f ns per cancel\n", g_wheelDrop / (kTimers / 2));
        std::printf("wheel firing all in one Run after the window: %.1f ns per fired timer\n", g_wheelBurst);
    }
    const double wheelWithDrop = addCancel(g_wheel) + g_wheelDrop / (kTimers / 2);
    if (wheelRan && g_heap.fired > 0)
        std::printf("bare heap: %.1f ns per add+cancel, wheel with its deferred drop %.1f ns (%.2fx)\n",
                    addCancel(g_heap), wheelWithDrop, addCancel(g_heap) / wheelWithDrop);
    if (wheelRan && g_uv.fired > 0) {
        std::printf("libuv: %.1f ns per add+cancel\n", addCancel(g_uv));
        std::printf("goal timer-add-cancel-vs-libuv: %.2fx (target >= 3x)\n", addCancel(g_uv) / wheelWithDrop);
    } else {
        NotMeasured("timer-add-cancel-vs-libuv", ">= 3x");
    }
    if (wheelRan) {
        if (g_uv.fired > 0) std::printf("libuv: %.1f ns per idle millisecond\n", g_uv.idle / kWindowMs);
        std::printf("goal timer-idle-ms: %.1f ns (target < 20 ns)\n", g_wheel.idle / kWindowMs);
        std::printf("goal timer-catch-up-60s: %.1f us (target < 100 us)\n", g_wheel.catchUp / 1000.0);
    } else {
        NotMeasured("timer-idle-ms", "< 20 ns");
        NotMeasured("timer-catch-up-60s", "< 100 us");
    }
}

void PrintSummary() {
    PrintProductionPath();
    PrintBareWheel();
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary();
    return 0;
}
