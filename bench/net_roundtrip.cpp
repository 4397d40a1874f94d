// Round trips and notification throughput through NetComponent against a raw
// Asio client that does the same framing by hand, blocking in its reads, all
// against the same in-process tideserver on loopback, taking turns in short
// blocks. A second raw client polls instead, spinning on non-blocking reads
// on one thread; it tells what the manager's waiting I/O thread costs.
#include <asio/connect.hpp>
#include <asio/io_context.hpp>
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
#include <system_error>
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
// The most tideserver sends for one NtfReq; it cuts a larger count to this,
// and a block waiting for more would never end.
constexpr int kNotificationsPerBatch = 10000;

// Steps until done() holds, as a frame loop with nothing else to do would.
// step() returns whether it took anything in. An empty step is a few loads
// and a system call, much cheaper than a yield, so the loop spins on those
// and yields only after kEmptyStepsPerYield empty steps in a row: often
// enough for the I/O thread to keep its core on a small machine, and never
// in the middle of a burst. Nothing waits after the step that finished: the
// raw client goes on at once too.
template <class Step, class Done>
void Spin(Step step, Done done) {
    constexpr int kEmptyStepsPerYield = 64;
    for (int empty = 0; !done();) {
        if (step()) {
            empty = 0;
            continue;
        }
        if (done()) return;
        if (++empty % kEmptyStepsPerYield == 0)
            std::this_thread::yield();
        else
            CpuRelax();
    }
}

// The manager's step is a Run; it took something in when the count of
// messages received moved.
template <class Done>
void Pump(Done done) {
    auto& net = NetComponent::Instance();
    Spin(
        [&net] {
            const auto before = net.MessageCache().GetReceiveId();
            net.Run();
            return net.MessageCache().GetReceiveId() != before;
        },
        done);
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

// The framing both raw clients do by hand, with the manager's wire
// behaviour: the session key's stream generated once, every frame's body
// XORed with it, and the acknowledgements owed sent in front of the next
// frame, in the same write.
class RawFraming {
public:
    // Replaces out with the acknowledgements owed and one protocol frame.
    void BuildWrite(Bytes& out, std::string_view name, const Bytes& payload) {
        out.clear();
        TakeAcknowledgements(out);
        const std::size_t at = out.size();
        const std::size_t total = 5 + name.size() + 1 + payload.size();
        out.resize(at + total);
        std::uint8_t* frame = out.data() + at;
        NetFrame::WriteInt32(frame, static_cast<std::int32_t>(total));
        frame[4] = keyed_ ? 1 : 0;
        std::memcpy(frame + 5, name.data(), name.size());
        frame[5 + name.size()] = 0;
        std::memcpy(frame + 6 + name.size(), payload.data(), payload.size());
        if (keyed_) keyed_->Apply(std::span<std::uint8_t>(frame + 5, total - 5));
    }
    // Appends the acknowledgements owed to out.
    void TakeAcknowledgements(Bytes& out) {
        for (; owed_ > 0; --owed_) out.insert(out.end(), {5, 0, 0, 0, 0x40});
    }
    // Cuts the complete frames at the front of buffer[0, size) and returns
    // how many bytes they took; protocol messages are deciphered, counted in
    // messages and owed an acknowledgement, and the last one's payload goes
    // to lastPayload when given.
    std::size_t Cut(std::uint8_t* buffer, std::size_t size, int& messages, std::string* lastPayload) {
        std::size_t from = 0;
        while (size - from >= 4) {
            const auto length = static_cast<std::size_t>(NetFrame::ReadInt32(buffer + from));
            if (length > size - from) break;
            std::uint8_t* frame = buffer + from;
            if ((frame[4] >> 6) == 0) {
                if ((frame[4] & 0x3F) == 1) keyed_->Apply(std::span<std::uint8_t>(frame + 5, length - 5));
                const auto* name = reinterpret_cast<const char*>(frame + 5);
                const std::size_t nameLength = std::strlen(name);
                if (lastPayload) lastPayload->assign(name + nameLength + 1, reinterpret_cast<const char*>(frame + length));
                ++owed_;
                ++messages;
            }
            from += length;
        }
        return from;
    }
    // The login answer's grant: session id, newline, key.
    void SetKey(const std::string& grant) {
        const Bytes key(grant.begin() + static_cast<std::ptrdiff_t>(grant.find('\n')) + 1, grant.end());
        keyed_.emplace(key);
    }

private:
    std::optional<Rc4KeyStream> keyed_;
    int owed_ = 0;
};

void ConnectToServer(asio::ip::tcp::socket& socket) {
    socket.connect(asio::ip::tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"),
                                           static_cast<unsigned short>(server->Port())));
    socket.set_option(asio::ip::tcp::no_delay(true));
}

// The raw client: one thread, framing by hand, in one of two ways of
// waiting for the answer. Blocking, it sleeps in the read; polling, it
// spins on non-blocking reads as the manager's frame loop spins on Run, and
// no thread waits on its socket, so an arrival wakes nobody.
class RawClient {
public:
    RawClient(bool cipher, bool polling) : socket_(context_), polling_(polling) {
        ConnectToServer(socket_);
        socket_.non_blocking(polling);
        if (!cipher) return;
        SendMessage("LoginReq", {});
        framing_.SetKey(ReadUntilMessage());
    }

    void SendMessage(std::string_view name, const Bytes& payload) {
        framing_.BuildWrite(out_, name, payload);
        Write();
    }

    // Reads until one protocol message arrived; returns its payload. Its
    // acknowledgement goes with the next message.
    std::string ReadUntilMessage() {
        std::string payload;
        int messages = 0;
        while (messages == 0) messages = ReadSome(&payload);
        return payload;
    }

    // Reads until count protocol messages arrived, acknowledging each read's
    // messages in one write, as the manager does each run's.
    void ReadMessages(int count) {
        while (count > 0) {
            count -= ReadSome(nullptr);
            out_.clear();
            framing_.TakeAcknowledgements(out_);
            Write();
        }
    }

private:
    int ReadSome(std::string* lastPayload) {
        std::size_t got = 0;
        if (polling_) {
            Spin(
                [&] {
                    std::error_code error;
                    got = socket_.read_some(asio::buffer(chunk_), error);
                    if (error && error != asio::error::would_block) throw std::system_error(error);
                    return got > 0;
                },
                [&] { return got > 0; });
        } else {
            got = socket_.read_some(asio::buffer(chunk_));
        }
        buffer_.insert(buffer_.end(), chunk_.begin(), chunk_.begin() + static_cast<std::ptrdiff_t>(got));
        int messages = 0;
        const std::size_t cut = framing_.Cut(buffer_.data(), buffer_.size(), messages, lastPayload);
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(cut));
        return messages;
    }

    // Polling, the socket is non-blocking; the loopback peer reads on, so a
    // full socket buffer frees within microseconds.
    void Write() {
        for (std::size_t sent = 0; sent < out_.size();) {
            std::error_code error;
            sent += socket_.write_some(asio::buffer(out_.data() + sent, out_.size() - sent), error);
            if (error && error != asio::error::would_block) throw std::system_error(error);
        }
    }

    asio::io_context context_;
    asio::ip::tcp::socket socket_;
    bool polling_;
    RawFraming framing_;
    Bytes out_, buffer_;
    std::array<std::uint8_t, 65536> chunk_{};
};

// What one side of a comparison did over all its blocks.
struct SideTotals {
    double seconds = 0;
    long items = 0;
    double Rate() const { return seconds > 0 ? static_cast<double>(items) / seconds : 0.0; }
};
struct Comparison {
    SideTotals manager, blocking, polling;
    std::vector<double> blockRatios;  // manager / blocking raw rate of each round of blocks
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
    return static_cast<double>(items) / seconds;
}

// Side by side: the manager and the two raw clients, all connected, take turns in short blocks, and which one goes first rotates.
// The load of a shared host changes over seconds, so every side meets each
// load alike and the ratio of their totals does not depend on when a slow
// spell came.
template <class ManagerBlock, class BlockingBlock, class PollingBlock>
void Compare(benchmark::State& state, const std::string& name, ManagerBlock managerBlock,
             BlockingBlock blockingBlock, PollingBlock pollingBlock) {
    Comparison& result = results[name];
    SideTotals warmUp;
    RunBlock(managerBlock, warmUp);
    RunBlock(blockingBlock, warmUp);
    RunBlock(pollingBlock, warmUp);
    int first = 0;
    for (auto _ : state) {
        double managerRate = 0, blockingRate = 0;
        for (int turn = 0; turn < 3; ++turn) {
            switch ((first + turn) % 3) {
            case 0: managerRate = RunBlock(managerBlock, result.manager); break;
            case 1: blockingRate = RunBlock(blockingBlock, result.blocking); break;
            default: RunBlock(pollingBlock, result.polling); break;
            }
        }
        result.blockRatios.push_back(managerRate / blockingRate);
        first = (first + 1) % 3;
    }
    state.counters["manager/s"] = result.manager.Rate();
    state.counters["blocking/s"] = result.blocking.Rate();
    state.counters["polling/s"] = result.polling.Rate();
}

// A block of round trips: some 15 to 25 ms on loopback.
constexpr int kTripsPerBlock = 300;

void CompareRoundTrips(benchmark::State& state, const std::string& name, bool cipher, int size) {
    ConnectManager(cipher);
    RawClient blocking(cipher, false);
    RawClient polling(cipher, true);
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
    const auto rawBlock = [&](RawClient& client) {
        for (int trip = 0; trip < kTripsPerBlock; ++trip) {
            client.SendMessage("EchoReq", payload);
            client.ReadUntilMessage();
        }
        return static_cast<long>(kTripsPerBlock);
    };
    Compare(
        state, name, managerBlock, [&] { return rawBlock(blocking); }, [&] { return rawBlock(polling); });
    net.Disconnect();
}

// A block of notifications: one batch, about 10 ms.
void CompareNotifications(benchmark::State& state, const std::string& name) {
    ConnectManager(true);
    RawClient blocking(true, false);
    RawClient polling(true, true);
    auto& net = NetComponent::Instance();
    int received = 0;
    const int subscription = net.RecvNtfEvent.Subscribe([&](std::string_view, NetComponent::Payload) { ++received; });
    const std::string request = std::to_string(kNotificationsPerBatch) + " 0";
    const Bytes requestBytes(request.begin(), request.end());
    const auto managerBlock = [&] {
        received = 0;
        net.SendRequest("NtfReq", requestBytes);
        Pump([&] { return received == kNotificationsPerBatch; });
        return static_cast<long>(kNotificationsPerBatch);
    };
    const auto rawBlock = [&](RawClient& client) {
        client.SendMessage("NtfReq", requestBytes);
        client.ReadMessages(kNotificationsPerBatch + 1);  // the answer and the notifications
        return static_cast<long>(kNotificationsPerBatch);
    };
    Compare(
        state, name, managerBlock, [&] { return rawBlock(blocking); }, [&] { return rawBlock(polling); });
    net.RecvNtfEvent.Unsubscribe(subscription);
    net.Disconnect();
}

// Rounds of blocks per comparison: about 15 s each.
constexpr int kRoundTripRounds = 330;
constexpr int kNotificationRounds = 250;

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
        registered->Iterations(goal.size == 0 ? kNotificationRounds : kRoundTripRounds)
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
    const auto ratio = [](const SideTotals& a, const SideTotals& b) { return b.Rate() > 0 ? a.Rate() / b.Rate() : 0.0; };
    for (const Goal& goal : kGoals) {
        if (!results.contains(goal.name)) continue;
        const Comparison& c = results[goal.name];
        std::printf("%s: manager %.0f/s, blocking raw %.0f/s, polling raw %.0f/s; "
                    "median of manager/blocking raw block rounds %.2fx; manager %.2fx of polling raw\n",
                    goal.name, c.manager.Rate(), c.blocking.Rate(), c.polling.Rate(), Median(c.blockRatios),
                    ratio(c.manager, c.polling));
    }
    // The goal figure: the manager's total rate over the faster raw client's,
    // from the same interleaved stretch of time.
    for (const Goal& goal : kGoals) {
        const auto found = results.find(goal.name);
        if (found == results.end() || found->second.manager.Rate() <= 0) {
            std::printf("goal %s: not measured (target >= 0.9x)\n", goal.goal);
            continue;
        }
        const Comparison& c = found->second;
        const bool polling = c.polling.Rate() >= c.blocking.Rate();
        const SideTotals& peer = polling ? c.polling : c.blocking;
        std::printf("%s raw client (the faster): %.0f/s, manager %.0f/s\n", polling ? "polling" : "blocking",
                    peer.Rate(), c.manager.Rate());
        std::printf("goal %s: %.2fx (target >= 0.9x)\n", goal.goal, ratio(c.manager, peer));
    }
    std::printf("memory of one connection: %ld bytes of heap (client side, after 16 round trips)\n", memory);
    NetComponent::DestroyInstance();
    tideServer.Stop();
    return 0;
}
