// Round trips and notification throughput through NetComponent against a raw
// Asio client that does the same framing by hand, both against the same
// in-process tideserver on loopback, the two taking turns in short blocks.
#include <asio/connect.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "TideServer.h"
#include "basic/CpuRelax.h"
#include "basic/Rc4KeyStream.h"
#include "engine/Log.h"
#include "net/NetComponent.h"
#include "net/NetFrame.h"
#include "testkit/TideServerProcess.h"

namespace {

using namespace tideshell;
using Bytes = std::vector<std::uint8_t>;

TideServer* server = nullptr;
constexpr int kNotificationsPerBatch = 20000;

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

// The raw client: blocking Asio socket, frames built and cut by hand. Like
// the manager it generates the session key's stream once, which every
// frame's body is XORed with, and acknowledges each read's messages in one
// write.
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
        if (keyed_) keyed_->Apply(std::span<std::uint8_t>(frame + 5, total - 5));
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
                if ((frame[4] & 0x3F) == 1) keyed_->Apply(std::span<std::uint8_t>(frame + 5, length - 5));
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
    std::optional<Rc4KeyStream> keyed_;
    Bytes out_, buffer_, acks_;
    std::array<std::uint8_t, 65536> chunk_{};
};

// What one side of a comparison did over all its blocks.
struct SideTotals {
    double seconds = 0;
    long items = 0;
    double bestRate = 0;  // items per second of its fastest block
    double Rate() const { return seconds > 0 ? static_cast<double>(items) / seconds : 0.0; }
};
struct Comparison {
    SideTotals manager, raw;
    std::vector<double> blockRatios;  // manager / raw rate of each pair of blocks
};
std::map<std::string, Comparison> results;

// Times one block, a callable that returns the items it handled.
template <class Block>
double RunBlock(Block& block, SideTotals& side) {
    const auto start = std::chrono::steady_clock::now();
    const long items = block();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    side.seconds += seconds;
    side.items += items;
    const double rate = static_cast<double>(items) / seconds;
    side.bestRate = std::max(side.bestRate, rate);
    return rate;
}

// Side by side: the manager and the raw client, both connected, take turns
// in short blocks, and which one goes first alternates. The load of a shared
// host changes over seconds, so both sides meet each load alike and the
// ratio of their totals does not depend on when a slow spell came.
template <class ManagerBlock, class RawBlock>
void Compare(benchmark::State& state, const std::string& name, ManagerBlock managerBlock, RawBlock rawBlock) {
    Comparison& result = results[name];
    SideTotals warmUp;
    RunBlock(managerBlock, warmUp);
    RunBlock(rawBlock, warmUp);
    bool managerFirst = true;
    for (auto _ : state) {
        double managerRate = 0, rawRate = 0;
        if (managerFirst) {
            managerRate = RunBlock(managerBlock, result.manager);
            rawRate = RunBlock(rawBlock, result.raw);
        } else {
            rawRate = RunBlock(rawBlock, result.raw);
            managerRate = RunBlock(managerBlock, result.manager);
        }
        result.blockRatios.push_back(managerRate / rawRate);
        managerFirst = !managerFirst;
    }
    state.counters["manager/s"] = result.manager.Rate();
    state.counters["raw/s"] = result.raw.Rate();
}

// A block of round trips: some 15 to 25 ms on loopback.
constexpr int kTripsPerBlock = 300;

void CompareRoundTrips(benchmark::State& state, const std::string& name, bool cipher, int size) {
    ConnectManager(cipher);
    RawClient raw(cipher);
    auto& net = NetComponent::Instance();
    const Bytes payload(static_cast<std::size_t>(size), 'p');
    const auto managerBlock = [&] {
        for (int trip = 0; trip < kTripsPerBlock; ++trip) {
            bool answered = false;
            net.SendRequest("EchoReq", payload, [&](std::optional<NetComponent::Payload>) { answered = true; });
            Pump([&] { return answered; });
        }
        return static_cast<long>(kTripsPerBlock);
    };
    const auto rawBlock = [&] {
        for (int trip = 0; trip < kTripsPerBlock; ++trip) {
            raw.SendMessage("EchoReq", payload);
            raw.ReadUntilMessage();
        }
        return static_cast<long>(kTripsPerBlock);
    };
    Compare(state, name, managerBlock, rawBlock);
    net.Disconnect();
}

// A block of notifications: one batch, about 20 ms.
void CompareNotifications(benchmark::State& state, const std::string& name) {
    ConnectManager(true);
    RawClient raw(true);
    auto& net = NetComponent::Instance();
    int received = 0;
    const int subscription = net.RecvNtfEvent.Subscribe([&](const std::string&, NetComponent::Payload) { ++received; });
    const std::string request = std::to_string(kNotificationsPerBatch) + " 0";
    const Bytes requestBytes(request.begin(), request.end());
    const auto managerBlock = [&] {
        received = 0;
        net.SendRequest("NtfReq", requestBytes);
        Pump([&] { return received == kNotificationsPerBatch; });
        return static_cast<long>(kNotificationsPerBatch);
    };
    const auto rawBlock = [&] {
        raw.SendMessage("NtfReq", requestBytes);
        raw.ReadMessages(kNotificationsPerBatch + 1);  // the answer and the notifications
        return static_cast<long>(kNotificationsPerBatch);
    };
    Compare(state, name, managerBlock, rawBlock);
    net.RecvNtfEvent.Unsubscribe(subscription);
    net.Disconnect();
}

// Pairs of blocks per comparison: about 10 s each.
constexpr int kRoundTripPairs = 330;
constexpr int kNotificationPairs = 250;

struct Goal {
    const char* goal;
    const char* name;
    bool cipher;
    int size;  // 0: notifications
};
constexpr Goal kGoals[] = {
    {"net-roundtrip-64b-plain-vs-raw-asio", "RoundTripPlain/64", false, 64},
    {"net-roundtrip-4k-plain-vs-raw-asio", "RoundTripPlain/4096", false, 4096},
    {"net-roundtrip-64b-rc4-vs-raw-asio", "RoundTripRc4/64", true, 64},
    {"net-roundtrip-4k-rc4-vs-raw-asio", "RoundTripRc4/4096", true, 4096},
    {"net-notifications-vs-raw-asio", "Notifications", true, 0},
};

void RegisterComparisons() {
    for (const Goal& goal : kGoals) {
        const std::string name = goal.name;
        auto* registered =
            goal.size == 0
                ? benchmark::RegisterBenchmark(name.c_str(),
                                               [name](benchmark::State& state) { CompareNotifications(state, name); })
                : benchmark::RegisterBenchmark(name.c_str(), [name, goal](benchmark::State& state) {
                      CompareRoundTrips(state, name, goal.cipher, goal.size);
                  });
        registered->Iterations(goal.size == 0 ? kNotificationPairs : kRoundTripPairs)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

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
    RegisterComparisons();
    benchmark::RunSpecifiedBenchmarks();

    std::fflush(stdout);
    std::printf("\n");
    for (const Goal& goal : kGoals) {
        const Comparison& c = results[goal.name];
        std::printf("%s: manager %.0f/s, raw %.0f/s; best blocks %.0f/s and %.0f/s; median of block pairs %.2fx\n",
                    goal.name, c.manager.Rate(), c.raw.Rate(), c.manager.bestRate, c.raw.bestRate,
                    Median(c.blockRatios));
    }
    // The goal figure: the manager's total rate over the raw client's, from
    // the same interleaved stretch of time.
    for (const Goal& goal : kGoals) {
        const Comparison& c = results[goal.name];
        std::printf("goal %s: %.2fx (target >= 0.9x)\n", goal.goal,
                    c.raw.Rate() > 0 ? c.manager.Rate() / c.raw.Rate() : 0.0);
    }
    std::printf("memory of one connection: %ld bytes of heap (client side, after 16 round trips)\n", memory);
    NetComponent::DestroyInstance();
    tideServer.Stop();
    return 0;
}
