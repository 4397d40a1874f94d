// Round trips and notification throughput through NetComponent against a raw
// Asio client that does the same framing by hand, both against the same
// in-process tideserver on loopback.
#include <asio/connect.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "TideServer.h"
#include "basic/Rc4.h"
#include "engine/Log.h"
#include "net/NetComponent.h"
#include "net/NetFrame.h"
#include "testkit/TideServerProcess.h"

namespace {

using namespace tideshell;
using Bytes = std::vector<std::uint8_t>;

TideServer* server = nullptr;
constexpr int kNotificationsPerBatch = 20000;

// A spin-wait hint: lets the sibling hardware thread run while we poll.
void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Steps the manager until done() holds, as a frame loop with nothing else
// to do would. An empty step is a few loads, much cheaper than the system
// call of a yield, so it spins on those and yields only every
// kStepsPerYield steps: often enough for the I/O thread to keep its core on
// a small machine. Nothing waits after the step that finished: the raw
// client goes on at once too.
template <class Done>
void Pump(Done done) {
    constexpr int kStepsPerYield = 64;
    auto& net = NetComponent::Instance();
    for (int steps = 1; !done(); ++steps) {
        net.Run();
        if (done()) return;
        if (steps % kStepsPerYield == 0)
            std::this_thread::yield();
        else
            CpuRelax();
    }
}

// Connects the manager; with cipher, logs in and sets the granted key.
void ConnectManager(bool cipher) {
    auto& net = NetComponent::Instance();
    std::optional<bool> connected;
    net.Connect("127.0.0.1", server->Port(), 3000, [&](bool ok) { connected = ok; });
    Pump([&] { return connected.has_value(); });
    if (!*connected) throw std::runtime_error("cannot connect to tideserver");
    if (!cipher) return;
    std::string grant;
    net.SendRequest("LoginReq", {}, [&](std::optional<NetComponent::Payload> answer) {
        grant.assign(answer->begin(), answer->end());
    });
    Pump([&] { return !grant.empty(); });
    const auto split = grant.find('\n');
    const std::string key = grant.substr(split + 1);
    net.SetEncryptProtocolKey(grant.substr(0, split), Bytes(key.begin(), key.end()));
}

void ManagerRoundTrip(benchmark::State& state, bool cipher, int size) {
    ConnectManager(cipher);
    auto& net = NetComponent::Instance();
    const Bytes payload(static_cast<std::size_t>(size), 'p');
    for (auto _ : state) {
        bool answered = false;
        net.SendRequest("EchoReq", payload, [&](std::optional<NetComponent::Payload>) { answered = true; });
        Pump([&] { return answered; });
    }
    state.SetItemsProcessed(state.iterations());
    net.Disconnect();
}

void ManagerNotifications(benchmark::State& state) {
    ConnectManager(true);
    auto& net = NetComponent::Instance();
    int received = 0;
    const int subscription = net.RecvNtfEvent.Subscribe([&](const std::string&, NetComponent::Payload) { ++received; });
    const std::string request = std::to_string(kNotificationsPerBatch) + " 0";
    for (auto _ : state) {
        received = 0;
        net.SendRequest("NtfReq", Bytes(request.begin(), request.end()));
        Pump([&] { return received == kNotificationsPerBatch; });
    }
    state.SetItemsProcessed(state.iterations() * kNotificationsPerBatch);
    net.RecvNtfEvent.Unsubscribe(subscription);
    net.Disconnect();
}

// The raw client: blocking Asio socket, frames built and cut by hand. Like
// the manager it keys RC4 once per session, every frame starting from a copy
// of the keyed state, and acknowledges each read's messages in one write.
class RawClient {
public:
    explicit RawClient(bool cipher) : socket_(context_) {
        socket_.connect(asio::ip::tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"),
                                                static_cast<unsigned short>(server->Port())));
        socket_.set_option(asio::ip::tcp::no_delay(true));
        if (!cipher) return;
        SendMessage("LoginReq", {});
        const std::string grant = ReadUntilMessage();
        const Bytes key(grant.begin() + static_cast<std::ptrdiff_t>(grant.find('\n')) + 1, grant.end());
        keyed_.emplace(key);
    }

    void SendMessage(std::string_view name, const Bytes& payload) {
        const std::size_t total = 5 + name.size() + 1 + payload.size();
        out_.resize(total);
        std::uint8_t* frame = out_.data();
        NetFrame::WriteInt32(frame, static_cast<std::int32_t>(total));
        frame[4] = keyed_ ? 1 : 0;
        std::memcpy(frame + 5, name.data(), name.size());
        frame[5 + name.size()] = 0;
        std::memcpy(frame + 6 + name.size(), payload.data(), payload.size());
        if (keyed_) Rc4(*keyed_).Apply(std::span<std::uint8_t>(frame + 5, total - 5));
        asio::write(socket_, asio::buffer(out_));
    }

    // Reads until one protocol message arrived (acknowledging it); returns its payload.
    std::string ReadUntilMessage() {
        std::string payload;
        int messages = 0;
        while (messages == 0) messages = ReadSome(&payload);
        return payload;
    }

    // Reads until count protocol messages arrived, acknowledging each read's messages in one write.
    void ReadMessages(int count) {
        while (count > 0) count -= ReadSome(nullptr);
    }

private:
    int ReadSome(std::string* lastPayload) {
        const std::size_t got = socket_.read_some(asio::buffer(chunk_));
        buffer_.insert(buffer_.end(), chunk_.begin(), chunk_.begin() + static_cast<std::ptrdiff_t>(got));
        std::size_t at = 0;
        int messages = 0;
        acks_.clear();
        while (buffer_.size() - at >= 4) {
            const auto length = static_cast<std::size_t>(NetFrame::ReadInt32(buffer_.data() + at));
            if (length > buffer_.size() - at) break;
            std::uint8_t* frame = buffer_.data() + at;
            if ((frame[4] >> 6) == 0) {
                if ((frame[4] & 0x3F) == 1) Rc4(*keyed_).Apply(std::span<std::uint8_t>(frame + 5, length - 5));
                const auto* name = reinterpret_cast<const char*>(frame + 5);
                const std::size_t nameLength = std::strlen(name);
                if (lastPayload) lastPayload->assign(name + nameLength + 1, reinterpret_cast<const char*>(frame + length));
                acks_.insert(acks_.end(), {5, 0, 0, 0, 0x40});
                ++messages;
            }
            at += length;
        }
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(at));
        if (!acks_.empty()) asio::write(socket_, asio::buffer(acks_));
        return messages;
    }

    asio::io_context context_;
    asio::ip::tcp::socket socket_;
    std::optional<Rc4> keyed_;
    Bytes out_, buffer_, acks_;
    std::array<std::uint8_t, 65536> chunk_{};
};

void RawRoundTrip(benchmark::State& state, bool cipher, int size) {
    RawClient client(cipher);
    const Bytes payload(static_cast<std::size_t>(size), 'p');
    for (auto _ : state) {
        client.SendMessage("EchoReq", payload);
        client.ReadUntilMessage();
    }
    state.SetItemsProcessed(state.iterations());
}

void RawNotifications(benchmark::State& state) {
    RawClient client(true);
    const std::string request = std::to_string(kNotificationsPerBatch) + " 0";
    for (auto _ : state) {
        client.SendMessage("NtfReq", Bytes(request.begin(), request.end()));
        client.ReadMessages(kNotificationsPerBatch + 1);  // the answer and the notifications
    }
    state.SetItemsProcessed(state.iterations() * kNotificationsPerBatch);
}

// Each pair runs several times, manager and raw alternating: the load of
// the machine changes over a run, and alternating exposes both sides of a
// round to it alike. Which side goes first alternates too, so neither always
// inherits the state the previous pair left behind. On a shared host one
// pair's ratio can be off by a tenth either way, so the median needs many.
constexpr int kRounds = 15;
// Each run lasts at least this long whatever the command line asks: a
// shorter one holds too few notification batches to say anything.
constexpr double kMinSecondsPerRun = 0.5;

void RegisterPair(bool managerFirst, const std::string& manager, std::function<void(benchmark::State&)> managerRun,
                  const std::string& raw, std::function<void(benchmark::State&)> rawRun) {
    const auto add = [](const std::string& name, std::function<void(benchmark::State&)> run) {
        benchmark::RegisterBenchmark(name.c_str(), [run](benchmark::State& state) { run(state); })
            ->UseRealTime()
            ->MinTime(kMinSecondsPerRun);
    };
    if (managerFirst) {
        add(manager, std::move(managerRun));
        add(raw, std::move(rawRun));
    } else {
        add(raw, std::move(rawRun));
        add(manager, std::move(managerRun));
    }
}

void RegisterPairs() {
    for (int round = 0; round < kRounds; ++round) {
        const bool managerFirst = round % 2 == 0;
        for (const int size : {64, 4096}) {
            for (const bool cipher : {false, true}) {
                const std::string suffix = std::string(cipher ? "Rc4/" : "Plain/") + std::to_string(size);
                RegisterPair(
                    managerFirst, "ManagerRoundTrip" + suffix,
                    [cipher, size](benchmark::State& state) { ManagerRoundTrip(state, cipher, size); },
                    "RawRoundTrip" + suffix, [cipher, size](benchmark::State& state) { RawRoundTrip(state, cipher, size); });
            }
        }
        RegisterPair(managerFirst, "ManagerNotifications", ManagerNotifications, "RawNotifications", RawNotifications);
    }
}

// Keeps the items per second of every run, in run order and by registered
// name, for the goal lines.
class GoalReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            const auto found = run.counters.find("items_per_second");
            if (found != run.counters.end()) rates[run.run_name.function_name].push_back(found->second.value);
        }
    }
    std::map<std::string, std::vector<double>> rates;
};

// Heap bytes one connected, logged-in manager holds after some traffic; a
// first connection before it takes the one-time costs (the I/O thread).
long ConnectionMemory() {
    testkit::TideServerProcess process;  // its memory is not ours
    auto& net = NetComponent::Instance();
    const auto connectAndTalk = [&] {
        std::optional<bool> connected;
        net.Connect("127.0.0.1", process.Port(), 3000, [&](bool ok) { connected = ok; });
        Pump([&] { return connected.has_value(); });
        int answered = 0;
        for (int n = 0; n < 16; ++n) {
            net.SendRequest("EchoReq", Bytes(64, 'm'), [&](std::optional<NetComponent::Payload>) { ++answered; });
        }
        Pump([&] { return answered == 16; });
    };
    connectAndTalk();
    net.Disconnect();
    // The smallest of a few connections: transient allocations of the
    // moment (log lines, timers) fall away.
    long smallest = 0;
    for (int sample = 0; sample < 5; ++sample) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the old socket closes on the I/O thread
        const auto before = mallinfo2().uordblks;
        connectAndTalk();
        const long held = static_cast<long>(mallinfo2().uordblks) - static_cast<long>(before);
        net.Disconnect();
        smallest = sample == 0 ? held : std::min(smallest, held);
    }
    return smallest;
}

}  // namespace

int main(int argc, char** argv) {
    engine::Log::SetConsoleLevel(engine::LogType::Error);
    TideServer tideServer;
    tideServer.Start();
    server = &tideServer;
    NetComponent::Instance();

    const long memory = ConnectionMemory();
    benchmark::Initialize(&argc, argv);
    RegisterPairs();
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const auto best = [&](const std::string& name) {
        const auto& rates = reporter.rates[name];
        return rates.empty() ? 0.0 : *std::max_element(rates.begin(), rates.end());
    };
    // A pair's two runs follow each other, so they meet the same load; the
    // median over the rounds of manager / raw is the goal figure. The best
    // of each side is printed beside it.
    const auto pairedMedian = [&](const std::string& manager, const std::string& raw) {
        const auto& m = reporter.rates[manager];
        const auto& r = reporter.rates[raw];
        std::vector<double> ratios;
        for (std::size_t k = 0; k < std::min(m.size(), r.size()); ++k)
            if (r[k] > 0) ratios.push_back(m[k] / r[k]);
        if (ratios.empty()) return 0.0;
        std::sort(ratios.begin(), ratios.end());
        const std::size_t middle = ratios.size() / 2;
        return ratios.size() % 2 ? ratios[middle] : (ratios[middle - 1] + ratios[middle]) / 2;
    };
    const struct {
        const char* goal;
        const char* manager;
        const char* raw;
    } goals[] = {
        {"net-roundtrip-64b-plain-vs-raw-asio", "ManagerRoundTripPlain/64", "RawRoundTripPlain/64"},
        {"net-roundtrip-4k-plain-vs-raw-asio", "ManagerRoundTripPlain/4096", "RawRoundTripPlain/4096"},
        {"net-roundtrip-64b-rc4-vs-raw-asio", "ManagerRoundTripRc4/64", "RawRoundTripRc4/64"},
        {"net-roundtrip-4k-rc4-vs-raw-asio", "ManagerRoundTripRc4/4096", "RawRoundTripRc4/4096"},
        {"net-notifications-vs-raw-asio", "ManagerNotifications", "RawNotifications"},
    };
    std::fflush(stdout);
    std::printf("\n");
    for (const auto& goal : goals) {
        const double manager = best(goal.manager), raw = best(goal.raw);
        std::printf("best %s: %.0f/s, raw %.0f/s (%.2fx)\n", goal.manager, manager, raw, raw > 0 ? manager / raw : 0.0);
    }
    for (const auto& goal : goals) {
        std::printf("goal %s: %.2fx (target >= 0.9x)\n", goal.goal, pairedMedian(goal.manager, goal.raw));
    }
    std::printf("memory of one connection: %ld bytes of heap (client side, after 16 round trips)\n", memory);
    NetComponent::DestroyInstance();
    tideServer.Stop();
    return 0;
}
