// Argument packs: a VarStore built and read again and again must not
// allocate once its pools are warm. Peer: the same pack as a reused
// std::vector of std::variant, the plain C++ way of passing mixed values.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <variant>
#include <vector>

#include "basic/VarStore.h"

namespace {
std::atomic<long long> g_allocations{0};
}  // namespace

// Every allocation of the program is counted. The replacements pair malloc
// with free; GCC cannot see that across the replaced operators and warns.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using tideshell::BasicLib::VarStore;
using Variant = std::variant<bool, std::int32_t, float, std::string>;

const std::string kName = "shark";  // fits the short-string buffer

struct Measured {
    double allocationsPerPack = 0;
    double nanosecondsPerPack = 0;
};
Measured g_store, g_peer;

// One pack: state number, weight, name, alive flag; built, read, released.
long long StorePack() {
    auto store = VarStore::CreateVarStore();
    store->AddInt(3).AddFloat(1.5f).AddString(kName).AddBool(true);
    long long sum = store->GetInt() + static_cast<long long>(store->GetFloat()) +
                    static_cast<long long>(store->GetString().size()) + store->GetBool();
    store->Destroy();
    return sum;
}

long long PeerPack(std::vector<Variant>& pack) {
    pack.clear();
    pack.emplace_back(std::int32_t{3});
    pack.emplace_back(1.5f);
    pack.emplace_back(kName);
    pack.emplace_back(true);
    return std::get<std::int32_t>(pack[0]) + static_cast<long long>(std::get<float>(pack[1])) +
           static_cast<long long>(std::get<std::string>(pack[2]).size()) + std::get<bool>(pack[3]);
}

template <class F>
Measured Measure(F&& pack) {
    constexpr int kWarm = 1000, kPacks = 200000;
    for (int i = 0; i < kWarm; ++i) benchmark::DoNotOptimize(pack());
    const long long before = g_allocations.load();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kPacks; ++i) benchmark::DoNotOptimize(pack());
    const auto elapsed = std::chrono::steady_clock::now() - start;
    return {static_cast<double>(g_allocations.load() - before) / kPacks,
            std::chrono::duration<double, std::nano>(elapsed).count() / kPacks};
}

void BM_VarStorePack(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(StorePack());
    g_store = Measure(StorePack);
}
BENCHMARK(BM_VarStorePack);

void BM_PeerVariantPack(benchmark::State& state) {
    std::vector<Variant> pack;
    pack.reserve(8);
    for (auto _ : state) benchmark::DoNotOptimize(PeerPack(pack));
    g_peer = Measure([&pack] { return PeerPack(pack); });
}
BENCHMARK(BM_PeerVariantPack);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("peer reused std::vector<std::variant> pack: %.3f allocations, %.1f ns per pack\n",
                g_peer.allocationsPerPack, g_peer.nanosecondsPerPack);
    std::printf("goal var-store-pack-allocations: %.3f per pack (target <= %.3f)\n", g_store.allocationsPerPack,
                g_peer.allocationsPerPack);
    std::printf("var store pack: %.1f ns per pack\n", g_store.nanosecondsPerPack);
    return 0;
}
