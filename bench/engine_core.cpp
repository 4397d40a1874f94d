// Engine core costs: instantiating a 200-object template and running frames
// of 1 000 behaviours with an empty Update.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "engine/EngineTestScope.h"
#include "engine/FrameLoop.h"
#include "engine/Template.h"

namespace {

// Times two engine costs by the steady clock and prints each against its target. One benchmark
// builds JSON text for a 200-object hierarchy, parses it once and times only the copying of it
// under a parent; the other runs blocks of frames over 1,000 components whose Update is empty.
// Both report their seconds through manual timing and leave a per-object or per-frame figure in a
// global, which main prints once the benchmarks have run.
struct BenchPart : engine::Behaviour {
    ENGINE_COMPONENT(BenchPart, engine::Behaviour)
    float speed = 0;
    engine::Ref<engine::GameObject> target;
    // The names given here are the keys TemplateText writes under "fields", so renaming one means
    // changing both places.
    static void DescribeType(engine::ComponentTypeBuilder<BenchPart>& type) {
        type.Field("speed", &BenchPart::speed).Field("target", &BenchPart::target);
    }
};

struct EmptyUpdate : engine::Behaviour {
    ENGINE_COMPONENT(EmptyUpdate, engine::Behaviour)
    void Update() override {}
};

constexpr int kObjects = 200;
constexpr int kComponents = 1000;
constexpr int kFrames = 10000;

// Zero means not run: PrintSummary prints a figure only when it is above zero. A benchmark called
// more than once overwrites its figure, so the last call counts.
double g_instantiatePerObjectUs = 0;
double g_framePerFrameUs = 0;

// A root with 9 groups of 22 children (200 objects), each with a component
// whose reference points at its group.
std::string TemplateText() {
    const std::string part = engine::TypeName<BenchPart>();
    nlohmann::json root = {{"name", "Root"}, {"children", nlohmann::json::array()}};
    int made = 1;
    // The limit counts objects, not groups: the root makes 1, and a full group adds 22, itself and
    // 21 items. Nine full groups reach 199, and a tenth with no items brings the total to 200.
    for (int g = 0; made < kObjects; ++g) {
        nlohmann::json group = {{"name", "Group" + std::to_string(g)},
                                {"transform", {{"position", {g, 0, 0}}}},
                                {"children", nlohmann::json::array()}};
        ++made;
        for (int c = 0; c < 21 && made < kObjects; ++c, ++made) {
            group["children"].push_back(
                {{"name", "Item" + std::to_string(c)},
                 {"components",
                  {{{"type", part},
                    {"fields", {{"speed", c * 0.5}, {"target", {{"ref", "Group" + std::to_string(g)}}}}}}}}});
        }
        root["children"].push_back(group);
    }
    return root.dump();
}

void BM_InstantiateTemplate200(benchmark::State& state) {
    engine::EngineTestScope scope;
    auto document = engine::Template::Parse(TemplateText(), "bench.json");
    if (document->objectCount() != kObjects) state.SkipWithError("template size");
    auto parent = engine::GameObject::Create("Parent");
    double totalSeconds = 0;
    long long runs = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        auto copy = engine::Instantiate(*document, parent->transform());
        auto end = std::chrono::steady_clock::now();
        double seconds = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(seconds);
        totalSeconds += seconds;
        ++runs;
        // Runs after the end time is taken, so destruction stays out of the figure, and copies do
        // not pile up under the parent.
        engine::DestroyImmediate(copy);
    }
    // Seconds per copy over 200 objects, in microseconds: 2 ms a copy gives 10 us per object. If
    // no pass ran, 0/0 is NaN, which fails the > 0 test in PrintSummary.
    g_instantiatePerObjectUs = totalSeconds / static_cast<double>(runs) / kObjects * 1e6;
    state.counters["us_per_object"] = g_instantiatePerObjectUs;
}
BENCHMARK(BM_InstantiateTemplate200)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_Frames1000EmptyUpdates(benchmark::State& state) {
    engine::EngineTestScope scope;
    for (int i = 0; i < kComponents / 10; ++i) {
        auto go = engine::GameObject::Create(std::string("o").append(std::to_string(i)));
        for (int k = 0; k < 10; ++k) go->AddComponent<EmptyUpdate>();
    }
    scope.Step();  // Start
    double totalSeconds = 0;
    long long runs = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < kFrames; ++f) {
            scope.clock().Advance(1.0 / 30.0);
            engine::FrameLoop::RunFrame();
        }
        auto end = std::chrono::steady_clock::now();
        double seconds = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(seconds);
        totalSeconds += seconds;
        ++runs;
    }
    g_framePerFrameUs = totalSeconds / static_cast<double>(runs) / kFrames * 1e6;
    state.counters["us_per_frame"] = g_framePerFrameUs;
}
// One iteration is enough because a pass already averages 10,000 frames: 0.4 s a pass gives 40 us
// per frame.
BENCHMARK(BM_Frames1000EmptyUpdates)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void PrintSummary() {
    if (g_instantiatePerObjectUs > 0)
        std::printf("goal engine-instantiate-200-object-template: %.2f us per object (target < 20 us)\n",
                    g_instantiatePerObjectUs);
    else
        std::printf("goal engine-instantiate-200-object-template: not measured (target < 20 us)\n");
    if (g_framePerFrameUs > 0)
        std::printf("goal engine-frame-1000-empty-updates: %.2f us per frame (target < 50 us)\n", g_framePerFrameUs);
    else
        std::printf("goal engine-frame-1000-empty-updates: not measured (target < 50 us)\n");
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
