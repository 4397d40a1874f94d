// Content formats against their plain baselines on the same data:
//   package parse vs zlib inflate of the same 20 MB package file,
//   CalculateFileMd5 of a 256 MB file vs md5sum of it,
//   our RC4 vs OpenSSL's low-level RC4 on 64-byte frames enciphered from the
//   session key's fresh state, as the wire protocol does, and on a 1 MB buffer.
#include <benchmark/benchmark.h>
// The low-level RC4 calls are deprecated in OpenSSL 3 but still its fastest.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/rc4.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "basic/Rc4.h"
#include "basic/Rc4KeyStream.h"
#include "content/Common.h"
#include "content/PackageFileParser.h"
#include "engine/Log.h"

extern char** environ;

namespace {

using tideshell::Bytes;

constexpr std::size_t kMd5FileBytes = std::size_t{256} << 20;
constexpr std::size_t kRc4BufferBytes = std::size_t{1} << 20;
constexpr std::size_t kFrameBytes = 64;

// A package file of about 20 MB: table-like rows with numbers and names
// (some Chinese), so that it compresses about as real tables do.
const Bytes& PackageFile() {
    static const Bytes file = [] {
        std::mt19937 random(1234);
        tideshell::PackageEntries entries;
        static const char* kNames[] = {"shark", "octopus", "鲨鱼", "章鱼", "turtle", "金枪鱼", "whale", "clownfish"};
        std::size_t compressed = 0;
        for (int table = 0; compressed < (std::size_t{20} << 20); ++table) {
            std::string text = "[";
            for (int row = 0; row < 1500; ++row) {
                text += "{\"id\":" + std::to_string(random()) + ",\"name\":\"" + kNames[random() % 8] +
                        "\",\"odds\":" + std::to_string(random() % 100000) + ",\"speed\":" + std::to_string(random() % 977) + "},";
            }
            text.back() = ']';
            entries.insert_or_assign("Table" + std::to_string(table), std::move(text));
            // Estimate from the raw size; the exact size is checked below.
            if (table % 16 == 15) compressed = tideshell::PackageFileParser::Write(entries).size();
        }
        return tideshell::PackageFileParser::Write(entries);
    }();
    return file;
}

std::size_t PayloadSize(const Bytes& gzip) {
    const std::uint8_t* t = gzip.data() + gzip.size() - 4;
    return std::size_t{t[0]} | std::size_t{t[1]} << 8 | std::size_t{t[2]} << 16 | std::size_t{t[3]} << 24;
}

void BM_PackageParse(benchmark::State& state) {
    const Bytes& file = PackageFile();
    for (auto _ : state) {
        auto entries = tideshell::PackageFileParser::Parse(file);
        benchmark::DoNotOptimize(entries);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}

// The floor: one inflate of the same bytes into a buffer of the right size.
void BM_ZlibInflate(benchmark::State& state) {
    const Bytes& file = PackageFile();
    for (auto _ : state) {
        Bytes out(PayloadSize(file));
        z_stream stream{};
        inflateInit2(&stream, 15 + 16);
        stream.next_in = const_cast<Bytef*>(file.data());
        stream.avail_in = static_cast<uInt>(file.size());
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        if (inflate(&stream, Z_FINISH) != Z_STREAM_END) state.SkipWithError("inflate failed");
        inflateEnd(&stream);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
}

// The 256 MB file lives in a temporary folder for the run only.
class Md5File {
public:
    Md5File() {
        folder_ = std::filesystem::temp_directory_path() / ("tideshell-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        path_ = (folder_ / "big.bin").string();
        std::ofstream out(path_, std::ios::binary);
        std::mt19937_64 random(99);
        std::vector<std::uint64_t> block(1 << 17);
        for (std::size_t written = 0; written < kMd5FileBytes; written += block.size() * 8) {
            for (auto& word : block) word = random();
            out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
        }
    }
    ~Md5File() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::filesystem::path folder_;
    std::string path_;
};

Md5File* g_md5File = nullptr;

void BM_FileMd5(benchmark::State& state) {
    for (auto _ : state) {
        auto digest = tideshell::Common::CalculateFileMd5(g_md5File->path());
        if (digest.size() != 32) state.SkipWithError("digest failed");
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMd5FileBytes));
}

void BM_Md5sum(benchmark::State& state) {
    const char* argv[] = {"md5sum", g_md5File->path().c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawnp(&pid, "md5sum", &actions, nullptr, const_cast<char**>(argv), environ) != 0) {
            state.SkipWithError("cannot run md5sum");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("md5sum failed");
    }
    posix_spawn_file_actions_destroy(&actions);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMd5FileBytes));
}

Bytes RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
}

// The frame benchmarks do the wire protocol's job: every 64-byte frame
// enciphered from the freshly keyed state of one session key. Ours is the
// production path (Rc4KeyStream: the key stream's prefix made once per key).
// OpenSSL's fastest form of the same job is its low-level cipher with the key
// schedule run once and the keyed state copied for each frame; the fresh key
// schedule per frame is measured beside it (RC4_set_key + RC4, no EVP set-up).
void BM_Rc4FramesOurs(benchmark::State& state) {
    const tideshell::Rc4KeyStream stream(RandomBytes(16, 1));
    Bytes frame = RandomBytes(kFrameBytes, 2);
    for (auto _ : state) {
        stream.Apply(frame);
        benchmark::DoNotOptimize(frame);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFrameBytes));
}

void BM_Rc4FramesOpenSsl(benchmark::State& state) {
    const Bytes key = RandomBytes(16, 1);
    RC4_KEY keyed;
    RC4_set_key(&keyed, static_cast<int>(key.size()), key.data());
    Bytes frame = RandomBytes(kFrameBytes, 2);
    for (auto _ : state) {
        RC4_KEY fresh = keyed;
        RC4(&fresh, frame.size(), frame.data(), frame.data());
        benchmark::DoNotOptimize(frame);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFrameBytes));
}

void BM_Rc4FramesKeyedEachOurs(benchmark::State& state) {
    const Bytes key = RandomBytes(16, 1);
    Bytes frame = RandomBytes(kFrameBytes, 2);
    for (auto _ : state) {
        tideshell::Rc4::Apply(key, frame, 0, frame.size());
        benchmark::DoNotOptimize(frame);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFrameBytes));
}

void BM_Rc4FramesKeyedEachOpenSsl(benchmark::State& state) {
    const Bytes key = RandomBytes(16, 1);
    Bytes frame = RandomBytes(kFrameBytes, 2);
    for (auto _ : state) {
        RC4_KEY keyed;
        RC4_set_key(&keyed, static_cast<int>(key.size()), key.data());
        RC4(&keyed, frame.size(), frame.data(), frame.data());
        benchmark::DoNotOptimize(frame);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFrameBytes));
}

void BM_Rc4BufferOurs(benchmark::State& state) {
    tideshell::Rc4 rc4(RandomBytes(16, 1));
    Bytes buffer = RandomBytes(kRc4BufferBytes, 3);
    for (auto _ : state) {
        rc4.Apply(buffer);
        benchmark::DoNotOptimize(buffer);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kRc4BufferBytes));
}

void BM_Rc4BufferOpenSsl(benchmark::State& state) {
    const Bytes key = RandomBytes(16, 1);
    RC4_KEY keyed;
    RC4_set_key(&keyed, static_cast<int>(key.size()), key.data());
    Bytes buffer = RandomBytes(kRc4BufferBytes, 3);
    for (auto _ : state) {
        RC4(&keyed, buffer.size(), buffer.data(), buffer.data());
        benchmark::DoNotOptimize(buffer);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kRc4BufferBytes));
}

// The package pair runs in alternating rounds and its goal compares each
// side's fastest round: a slow spell of the host lasts seconds and would
// otherwise cover one side's only run. Interference only ever adds time.
constexpr int kPackageRounds = 5;

void RegisterPackageRounds() {
    for (int round = 0; round < kPackageRounds; ++round) {
        benchmark::RegisterBenchmark("BM_PackageParse", BM_PackageParse)->Unit(benchmark::kMillisecond)->MinTime(0.5);
        benchmark::RegisterBenchmark("BM_ZlibInflate", BM_ZlibInflate)->Unit(benchmark::kMillisecond)->MinTime(0.5);
    }
}

BENCHMARK(BM_FileMd5)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
BENCHMARK(BM_Md5sum)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
BENCHMARK(BM_Rc4FramesOurs)->MinTime(0.5);
BENCHMARK(BM_Rc4FramesOpenSsl)->MinTime(0.5);
BENCHMARK(BM_Rc4FramesKeyedEachOurs)->MinTime(0.5);
BENCHMARK(BM_Rc4FramesKeyedEachOpenSsl)->MinTime(0.5);
BENCHMARK(BM_Rc4BufferOurs)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_Rc4BufferOpenSsl)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

// Keeps each benchmark's fastest time per iteration to print the goal
// lines: CPU time for the in-process pairs (steadier on a busy machine), real
// time for the md5sum pair, whose work happens in a child process.
class GoalReporter : public benchmark::ConsoleReporter {
public:
    GoalReporter() : ConsoleReporter(OO_Tabular) {}  // no colours: goal lines start their lines
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                KeepFastest(realTime, run.benchmark_name(), run.GetAdjustedRealTime());
                KeepFastest(cpuTime, run.benchmark_name(), run.GetAdjustedCPUTime());
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> realTime;
    std::map<std::string, double> cpuTime;

private:
    static void KeepFastest(std::map<std::string, double>& times, const std::string& name, double time) {
        auto [entry, added] = times.emplace(name, time);
        if (!added) entry->second = std::min(entry->second, time);
    }
};

double Find(const std::map<std::string, double>& times, const std::string& prefix) {
    for (const auto& [name, time] : times) {
        if (name.rfind(prefix + "/", 0) == 0 || name == prefix) return time;
    }
    return -1;
}

// Times per iteration in the benchmark's unit; the peer's own figure goes on
// the line before its goal.
void PrintPeer(const char* peer, double ours, double base, const char* unit) {
    std::printf("%s: %.1f %s, ours %.1f %s\n", peer, base, unit, ours, unit);
}

void PrintTimeGoal(const char* goal, const char* peer, const char* unit, double ours, double base, double target) {
    if (ours < 0 || base < 0) {
        std::printf("goal %s: not measured (target <= %.2fx)\n", goal, target);
        return;
    }
    PrintPeer(peer, ours, base, unit);
    std::printf("goal %s: %.2fx (target <= %.2fx)\n", goal, ours / base, target);
}

void PrintThroughputGoal(const char* goal, const char* peer, const char* unit, double ours, double base,
                         double target) {
    if (ours < 0 || base < 0) {
        std::printf("goal %s: not measured (target >= %.1fx)\n", goal, target);
        return;
    }
    PrintPeer(peer, ours, base, unit);
    // Throughput ratio: the baseline's time over ours.
    std::printf("goal %s: %.2fx (target >= %.1fx)\n", goal, base / ours, target);
}

}  // namespace

int main(int argc, char** argv) {
    engine::Log::SetConsoleEnabled(false);
    benchmark::Initialize(&argc, argv);
    RegisterPackageRounds();
    Md5File file;
    g_md5File = &file;
    std::printf("package file: %.1f MB, payload %.1f MB\n", PackageFile().size() / 1048576.0,
                PayloadSize(PackageFile()) / 1048576.0);
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::fflush(stdout);
    const auto& cpu = reporter.cpuTime;
    PrintTimeGoal("package-parse-vs-inflate", "zlib inflate of the package", "ms", Find(cpu, "BM_PackageParse"),
                  Find(cpu, "BM_ZlibInflate"), 1.25);
    PrintThroughputGoal("file-md5-vs-md5sum", "md5sum of the 256 MB file", "ms", Find(reporter.realTime, "BM_FileMd5"),
                        Find(reporter.realTime, "BM_Md5sum"), 0.9);
    const double keyedOurs = Find(cpu, "BM_Rc4FramesKeyedEachOurs");
    const double keyedOpenSsl = Find(cpu, "BM_Rc4FramesKeyedEachOpenSsl");
    if (keyedOurs > 0 && keyedOpenSsl > 0) {
        std::printf("64-byte frame keyed afresh each time: OpenSSL RC4_set_key + RC4 %.1f ns, ours %.1f ns (%.2fx)\n",
                    keyedOpenSsl, keyedOurs, keyedOpenSsl / keyedOurs);
    }
    PrintThroughputGoal("rc4-64-byte-frames-vs-openssl", "OpenSSL RC4 from the copied keyed state, per 64-byte frame", "ns",
                        Find(cpu, "BM_Rc4FramesOurs"), Find(cpu, "BM_Rc4FramesOpenSsl"), 0.9);
    PrintThroughputGoal("rc4-1mb-buffer-vs-openssl", "OpenSSL RC4 over 1 MB", "us", Find(cpu, "BM_Rc4BufferOurs"),
                        Find(cpu, "BM_Rc4BufferOpenSsl"), 0.8);
    benchmark::Shutdown();
    g_md5File = nullptr;
    return 0;
}
