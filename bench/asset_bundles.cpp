// Loading a chain of 200 enciphered 64 KB bundles through the asset bundle
// manager's asynchronous path against a plain loop that reads and
// deciphers the same files, and the main thread's time per frame meanwhile:
// its mean, its 99th percentile and its worst over every run (the hitches a
// player sees while a module's bundles load).
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "assets/AssetBundleManager.h"
#include "content/ABRCDECODER.h"
#include "content/AssetBundleManifest.h"
#include "content/Common.h"
#include "engine/EngineTestScope.h"
#include "engine/MainThreadQueue.h"
#include "tasks/TimerCore.h"
#include "testkit/MainThreadPump.h"
#include "testkit/TempDir.h"

namespace {

using namespace tideshell;
using Clock = std::chrono::steady_clock;

constexpr int kBundles = 200;
// The size aimed at for one bundle; the whole chain comes to about 200 * 64 KB = 12.8 MB of
// payload.
constexpr std::size_t kBundleBytes = 64 * 1024;

std::string BundleName(int i) { return "bench/b" + std::to_string(i) + ".bundle"; }

// Writes the bundle files and the manifest: bundle i needs bundle i - 1.
void WriteContent(const std::filesystem::path& data) {
    // Each bundle goes to its own file first and the manifest is written last, when the size of
    // every enciphered file is known.
    nlohmann::json manifest = nlohmann::json::array();
    for (int i = 0; i < kBundles; ++i) {
        engine::BundleContainer container;
        // 65536 - 64 = 65472 bytes, slightly under the nominal size because the container and the
        // encoding add bytes of their own.
        std::vector<std::uint8_t> payload(kBundleBytes - 64);
        // The cast keeps the low eight bits, so bundle 0 starts 0, 31, 62 and bundle 1 starts 1,
        // 32, 63. With i below 256 no two payloads are equal.
        for (std::size_t k = 0; k < payload.size(); ++k) payload[k] = static_cast<std::uint8_t>(k * 31 + i);
        const std::string asset = "bench/a" + std::to_string(i) + ".bytes";
        container.Add("Assets/Games/" + asset, "bytes", std::move(payload));
        ABRCDECODER::Header header{};
        // The index fits one byte (at most 199), which gives each bundle a different header;
        // raising kBundles above 256 would repeat them.
        header[0] = static_cast<std::uint8_t>(i);
        const Bytes file = ABRCDECODER::Encode(header, container.ToBytes());
        std::filesystem::create_directories(data / "bench");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement.
        std::ofstream(data / BundleName(i), std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        // The size is that of the enciphered file, not of the payload. The inner braces around
        // asset make a JSON array with one name.
        nlohmann::json item{{"name", BundleName(i)}, {"size", file.size()}, {"md5", ""}, {"assets", {asset}},
                            {"dependencies", nlohmann::json::array()}};
        // Bundle 0 ends the chain. Asking for bundle 199 therefore needs 198, 197 and so on down
        // to 0, one link at a time.
        if (i > 0) item["dependencies"].push_back(BundleName(i - 1));
        manifest.push_back(item);
    }
    std::ofstream(data / "bench" / "version.json") << manifest.dump();
}

// The content and engine state both benchmarks work on. Members are built before the constructor
// body runs, scope first and data second, so the folder exists when the body uses it; they are
// destroyed in the reverse order.
struct Fixture {
    Fixture() {
        // The lambda keeps this, so the fixture has to stay at one address for as long as the path
        // is asked for. The path is set before the manifest load.
        Common::SetPersistentDataPathSource([this] { return data.path().string(); });
        TimerCore::Reset();
        WriteContent(data.path());
        auto load = AssetBundleManifest::LoadAsync("bench", true);
        // The load is asynchronous; pumping it to the end here means no benchmark starts without a
        // manifest.
        testkit::PumpUntilCompleted(load);
    }
    engine::EngineTestScope scope;
    testkit::TempDir data;
};

// Built by the first benchmark that calls it, before its timed loop, and kept until the program
// exits. Both sides thus read the very same files, and a run that selects neither benchmark writes
// none.
Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

// Filled by the benchmarks and read by main. The two figures in seconds are per iteration, and
// zero means that side has not run.
double asyncSeconds = 0, plainSeconds = 0, frameMilliseconds = 0, worstFrameMilliseconds = 0;
// Per frame with work delivered: the main thread's CPU time (what the
// shell spent; a shared host's preemption left out) and the wall time.
std::vector<double> busyFrameMilliseconds, busyFrameWallMilliseconds;

double ThreadCpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Takes a copy, so sorting leaves the caller's order alone. The index rounds down: 1000 values
// give index 990, while 100 or fewer give the largest value. There must be at least one value.
double Percentile99(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() * 99 / 100];
}

// Requests the asset of the last bundle, which draws in the whole chain, then steps frames until
// the load completes. Wall time is summed for the comparison with the plain loop, and busy frames
// are recorded for the frame goals.
void BM_AsyncChainLoad(benchmark::State& state) {
    auto& fixture = Shared();
    double total = 0, frameTotal = 0;
    long frames = 0;
    for (auto _ : state) {
        // Drops what the previous iteration loaded, so that each one starts afresh. It comes
        // before the start time and stays out of total, though the library's own timing includes
        // it.
        AssetBundleManager::UnloadAll();
        const auto start = Clock::now();
        auto load = AssetBundleManager::LoadAssetAsync<engine::TextAsset>("bench/a" + std::to_string(kBundles - 1) +
                                                                          ".bytes");
        while (!load.IsCompleted()) {
            // Frames with nothing delivered from the workers only spin; they
            // would dilute the figure.
            const bool busy = engine::MainThreadQueue::Pending() > 0;
            // The CPU readings lie inside the wall clock readings, so the cost of taking them
            // counts as wall time only.
            const auto frameStart = Clock::now();
            const double cpuStart = ThreadCpuMilliseconds();
            fixture.scope.Step(0.001);
            const double cpu = ThreadCpuMilliseconds() - cpuStart;
            const double spent = std::chrono::duration<double, std::milli>(Clock::now() - frameStart).count();
            // busy was sampled before the step, since the step itself may empty the queue.
            if (busy) {
                frameTotal += spent;
                ++frames;
                // The worst frame is judged by CPU time, whereas frameTotal above adds up wall
                // time.
                worstFrameMilliseconds = std::max(worstFrameMilliseconds, cpu);
                busyFrameMilliseconds.push_back(cpu);
                busyFrameWallMilliseconds.push_back(spent);
            }
        }
        total += std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(load.GetResult());
    }
    asyncSeconds = total / static_cast<double>(state.iterations());
    // Without a busy frame the mean is reported as 0 instead of dividing by zero.
    frameMilliseconds = frames ? frameTotal / static_cast<double>(frames) : 0;
    state.counters["busy_frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
    state.counters["worst_frame_ms"] = worstFrameMilliseconds;
}
// Real time, because CPU time of the main thread would miss what the workers do.
BENCHMARK(BM_AsyncChainLoad)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// The baseline: one thread decodes the files in order, with no manager, dependencies or asset
// lookup, and drops each result.
void BM_PlainDecodeLoop(benchmark::State& state) {
    auto& fixture = Shared();
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int i = 0; i < kBundles; ++i) {
            benchmark::DoNotOptimize(ABRCDECODER::Decode((fixture.data.path() / BundleName(i)).string()));
        }
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    plainSeconds = total / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PlainDecodeLoop)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The ratio needs both sides, so a filter that leaves one out leads to the "not measured"
    // lines.
    if (plainSeconds > 0 && asyncSeconds > 0) {
        std::printf("plain read and decipher loop: %.1f ms for %d bundles, asynchronous chain %.1f ms\n",
                    plainSeconds * 1e3, kBundles, asyncSeconds * 1e3);
        // Lower is better: 130 ms against 100 ms prints 1.30x.
        std::printf("goal asset-bundle-async-load-overhead: %.2fx (target <= 1.3x)\n", asyncSeconds / plainSeconds);
        // Total milliseconds over the bundle count: 100 ms / 200 = 0.5 ms.
        const double oneBundle = plainSeconds * 1e3 / kBundles;
        std::printf("one bundle read and deciphered on the main thread instead: %.3f ms\n", oneBundle);
        std::printf("goal asset-bundle-load-main-thread-frame: %.3f ms (target < 2 ms)\n", frameMilliseconds);
        const double p99 = Percentile99(busyFrameMilliseconds);
        std::printf("%zu frames with work delivered over all runs; wall time p99 %.3f ms, worst %.3f ms; "
                    "main-thread CPU time below\n",
                    busyFrameMilliseconds.size(), Percentile99(busyFrameWallMilliseconds),
                    *std::max_element(busyFrameWallMilliseconds.begin(), busyFrameWallMilliseconds.end()));
        std::printf("goal asset-bundle-load-frame-p99: %.3f ms (target < 4 ms)\n", p99);
        std::printf("goal asset-bundle-load-frame-worst: %.3f ms (target < 8 ms)\n", worstFrameMilliseconds);
    } else {
        std::printf("goal asset-bundle-async-load-overhead: not measured (target <= 1.3x)\n");
        std::printf("goal asset-bundle-load-main-thread-frame: not measured (target < 2 ms)\n");
        std::printf("goal asset-bundle-load-frame-p99: not measured (target < 4 ms)\n");
        std::printf("goal asset-bundle-load-frame-worst: not measured (target < 8 ms)\n");
    }
    // Unloads while the shared fixture, a static destroyed only after main returns, still has its
    // folder and engine scope.
    AssetBundleManager::UnloadAll();
    AssetBundleManifest::UnloadAll();
    benchmark::Shutdown();
}
