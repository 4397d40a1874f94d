#pragma once
// What the benchmarks that set one side against its peer share: both sides
// run in alternating rounds, each benchmark's fastest run counts, and the
// goal line compares the two.
//
// A slow spell of a shared host lasts seconds and would cover every run of
// one side if the sides ran one after the other; interference only ever adds
// time, so the fastest of several runs is the fairest figure of each side.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

using BenchmarkFunction = void (*)(benchmark::State&);

// CPU time of the calling thread: unlike the wall clock it leaves out the
// time the thread waits while others have the core.
inline double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Registers every benchmark once per round, in the given order; configure
// (when given) adjusts each registration.
inline void RegisterRounds(int rounds, std::initializer_list<std::pair<const char*, BenchmarkFunction>> benchmarks,
                           const std::function<void(benchmark::internal::Benchmark*)>& configure = {}) {
    for (int round = 0; round < rounds; ++round) {
        for (const auto& [name, function] : benchmarks) {
            auto* registered = benchmark::RegisterBenchmark(name, function);
            if (configure) configure(registered);
        }
    }
}

// Keeps each benchmark's fastest CPU time per iteration.
class FastestReporter : public benchmark::ConsoleReporter {
public:
    // No colours: the goal lines must start their lines.
    FastestReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            double time = run.GetAdjustedCPUTime();
            auto [entry, added] = fastest_.emplace(run.run_name.function_name, time);
            if (!added) entry->second = std::min(entry->second, time);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // The fastest time per iteration in the reporter's unit, or a negative
    // value when the benchmark did not run.
    double Fastest(const std::string& name) const {
        auto found = fastest_.find(name);
        return found == fastest_.end() ? -1 : found->second;
    }

private:
    std::map<std::string, double> fastest_;
};

// Prints the peer's figure beside ours and the goal line of a throughput
// goal: the peer's time over ours, at least target. Times are per iteration;
// steps (the work of one iteration) turns them into time per step.
inline void PrintThroughputGoal(const FastestReporter& reporter, const char* goal, const char* ours, const char* peer,
                                double target, const char* peerName, const char* oursName, const char* step,
                                double steps) {
    double o = reporter.Fastest(ours), p = reporter.Fastest(peer);
    if (o <= 0 || p <= 0) {
        std::printf("goal %s: not measured (target >= %.1fx)\n", goal, target);
        return;
    }
    std::printf("%s: %.1f ns per %s, %s %.1f ns\n", peerName, p / steps, step, oursName, o / steps);
    std::printf("goal %s: %.2fx (target >= %.1fx)\n", goal, p / o, target);
}

}  // namespace bench
