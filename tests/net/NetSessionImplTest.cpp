// The socket session on its own against the reference server.
#include <gtest/gtest.h>

#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <sys/socket.h>

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <string_view>
#include <thread>

#include "TideServer.h"
#include "engine/Clock.h"
#include "net/NetFrame.h"
#include "net/NetIoService.h"
#include "net/NetSessionImpl.h"
#include "tasks/TimerCore.h"

namespace tideshell {
namespace {

class NetSessionImplTest : public ::testing::Test {
protected:
    void SetUp() override {
        TimerCore::Reset();
        server.Start();
        session.SubscribeNetErrorEvent([this](const std::string& message) { errors.push_back(message); });
        session.SetRecvDataReceiver(&receiver);
    }
    void TearDown() override { TimerCore::Reset(); }

    void Frame() {
        session.Run();
        TimerCore::Run();
    }
    bool RunUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            Frame();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return done();
    }
    void RunFor(std::chrono::milliseconds span) {
        const auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end) {
            Frame();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    std::vector<std::uint8_t> EchoFrame(const std::string& payload) {
        std::vector<std::uint8_t> frame;
        const std::vector<std::uint8_t> bytes(payload.begin(), payload.end());
        NetFrame::BuildProtocolFrame(frame, "EchoReq", bytes, nullptr);
        return frame;
    }
    bool Send(const std::vector<std::uint8_t>& frame) {
        return session.Send(frame, 0, static_cast<int>(frame.size()));
    }

    engine::ScopedManualClock clock{50.0};
    TideServer server;
    NetSessionImpl session;
    std::vector<std::string> errors;
    std::vector<std::vector<std::uint8_t>> frames;
    // Records every frame, then hands it to onFrame when a test set one.
    struct Receiver final : INetSession::RecvDataReceiver {
        explicit Receiver(NetSessionImplTest& test) : test(test) {}
        void OnRecvData(std::span<std::uint8_t> buffer, int index, int length) override {
            test.frames.emplace_back(buffer.begin() + index, buffer.begin() + index + length);
            if (onFrame) onFrame(buffer, index, length);
        }
        NetSessionImplTest& test;
        std::function<void(std::span<std::uint8_t>, int, int)> onFrame;
    } receiver{*this};
};

TEST_F(NetSessionImplTest, SendWaitsForTheMainThreadToSeeTheConnection) {
    std::optional<bool> result;
    session.Connect("127.0.0.1", server.Port(), 3000, [&result](bool ok) { result = ok; });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(Send(EchoFrame("early")));
    ASSERT_TRUE(RunUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
    // Many sends in one frame leave in the order accepted.
    for (int n = 0; n < 100; ++n) EXPECT_TRUE(Send(EchoFrame(std::to_string(n))));
    // Each echo brings an acknowledgement and an answer.
    ASSERT_TRUE(RunUntil([&] { return frames.size() == 200; }));
    int answer = 0;
    for (const auto& frame : frames) {
        if (NetFrame::MarkOf(frame[0]) != NetFrameMark::Protocol) continue;
        const std::string text(frame.begin() + 9, frame.end());  // control, "EchoAck", 0
        EXPECT_EQ(text, std::to_string(answer++));
    }
    EXPECT_EQ(answer, 100);
}

TEST_F(NetSessionImplTest, RunReadsTheSocketItselfWhileTheIoThreadIsBusy) {
    std::optional<bool> result;
    session.Connect("127.0.0.1", server.Port(), 3000, [&result](bool ok) { result = ok; });
    ASSERT_TRUE(RunUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(*result);
    // The I/O thread stays in this task until the end of the test.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    asio::post(NetIoService::Context(), [released] { released.wait(); });
    struct Releaser {
        std::promise<void>& promise;
        ~Releaser() { promise.set_value(); }
    } releaser{release};

    ASSERT_TRUE(Send(EchoFrame("while busy")));
    ASSERT_TRUE(RunUntil([&] { return frames.size() == 2; }));  // acknowledgement and answer
    EXPECT_EQ(std::string(frames[1].begin() + 9, frames[1].end()), "while busy");
    // The end of the stream is seen the same way, and reported once.
    server.DropConnections();
    ASSERT_TRUE(RunUntil([&] { return !errors.empty(); }));
    RunFor(std::chrono::milliseconds(20));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Socket接收数据异常1：", 0), 0u) << errors[0];
}

TEST_F(NetSessionImplTest, TheIoThreadTakesTheBytesAndSeesTheEndOnceTheMainThreadStopsRunning) {
    std::optional<bool> result;
    session.Connect("127.0.0.1", server.Port(), 3000, [&result](bool ok) { result = ok; });
    ASSERT_TRUE(RunUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(*result);
    // While runs come, the reading is theirs; a main thread that stops
    // running (a long load, say) still has its bytes taken off the socket.
    RunFor(std::chrono::milliseconds(30));
    const auto data = session.CurrentNetData();
    const std::uint64_t before = data->ArrivedByteCount();
    ASSERT_TRUE(Send(EchoFrame("while stalled")));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (data->ArrivedByteCount() == before && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GT(data->ArrivedByteCount(), before);
    EXPECT_TRUE(frames.empty());
    ASSERT_TRUE(RunUntil([&] { return frames.size() == 2; }));  // acknowledgement and answer
    EXPECT_EQ(std::string(frames[1].begin() + 9, frames[1].end()), "while stalled");
    // The end of the stream is seen the same way, with no run, and the next
    // run reports it once.
    RunFor(std::chrono::milliseconds(30));
    server.DropConnections();
    const auto ended = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!data->isDisconnected && std::chrono::steady_clock::now() < ended) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(data->isDisconnected);
    EXPECT_TRUE(errors.empty());
    RunFor(std::chrono::milliseconds(20));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Socket接收数据异常1：", 0), 0u) << errors[0];
}

TEST_F(NetSessionImplTest, FramesDispatchedWhileTheIoThreadReadsBehindThemStayWhole) {
    std::optional<bool> result;
    session.Connect("127.0.0.1", server.Port(), 3000, [&result](bool ok) { result = ok; });
    ASSERT_TRUE(RunUntil([&] { return result.has_value() && *result; }));
    // The first notification's handler takes long, as one that loads a
    // scene would: the I/O thread takes the rest of the burst meanwhile,
    // into a larger buffer, as the frames being dispatched lie in the
    // first one.
    const auto data = session.CurrentNetData();
    bool stalled = false;
    receiver.onFrame = [&](std::span<std::uint8_t> buffer, int index, int length) {
        const std::string_view body(reinterpret_cast<const char*>(buffer.data() + index), static_cast<std::size_t>(length));
        if (stalled || body.substr(1, 8) != std::string_view("TickNtf\0", 8)) return;
        stalled = true;
        const std::vector<std::uint8_t> before(buffer.begin(), buffer.end());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (data->ReceiveBufferCapacity() == static_cast<std::size_t>(NetData::kReceiveBufferSize) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_GT(data->ReceiveBufferCapacity(), static_cast<std::size_t>(NetData::kReceiveBufferSize));
        EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.end()), before);
    };
    std::vector<std::uint8_t> request;
    const std::string count = "10000 0";
    NetFrame::BuildProtocolFrame(request, "NtfReq", std::vector<std::uint8_t>(count.begin(), count.end()), nullptr);
    ASSERT_TRUE(Send(request));
    // The acknowledgement, the answer and the burst.
    ASSERT_TRUE(RunUntil([&] { return frames.size() == 10002; }));
    EXPECT_TRUE(stalled);
    int tick = 0;
    for (const auto& frame : frames) {
        const std::string text(frame.begin(), frame.end());
        if (text.substr(1, 8) != std::string("TickNtf\0", 8)) continue;
        ASSERT_EQ(text.substr(9), std::to_string(++tick));
    }
    EXPECT_EQ(tick, 10000);
    EXPECT_TRUE(errors.empty());
}

TEST_F(NetSessionImplTest, DisconnectDuringAnAttemptSilencesIt) {
    bool called = false;
    session.Connect("127.0.0.1", server.Port(), 3000, [&called](bool) { called = true; });
    session.Disconnect();
    RunFor(std::chrono::milliseconds(30));
    clock.Advance(5.0);
    RunFor(std::chrono::milliseconds(10));
    EXPECT_FALSE(called);
    EXPECT_TRUE(errors.empty());
    EXPECT_FALSE(Send(EchoFrame("x")));
}

TEST_F(NetSessionImplTest, BreakIsReportedOnceInTheNextRun) {
    std::optional<bool> result;
    session.Connect("127.0.0.1", server.Port(), 3000, [&result](bool ok) { result = ok; });
    ASSERT_TRUE(RunUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(RunUntil([&] { return server.Stats().connectionsAccepted == 1; }));
    server.DropConnections();
    ASSERT_TRUE(RunUntil([&] { return !errors.empty(); }));
    RunFor(std::chrono::milliseconds(20));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Socket接收数据异常1：", 0), 0u) << errors[0];
    EXPECT_EQ(session.CurrentNetData(), nullptr);
}

TEST_F(NetSessionImplTest, DisconnectLetsTheQueuedBytesLeaveFirst) {
    std::optional<bool> result;
    session.Connect("127.0.0.1", server.Port(), 3000, [&result](bool ok) { result = ok; });
    ASSERT_TRUE(RunUntil([&] { return result.has_value(); }));
    // Far more than the kernel takes at once: most of it is still queued
    // in the session when the connection is dropped.
    ASSERT_TRUE(Send(EchoFrame(std::string(16 * 1024 * 1024, 'q'))));
    session.Disconnect();
    ASSERT_TRUE(RunUntil([&] { return server.Stats().protocolMessagesReceived == 1; }));
    EXPECT_TRUE(errors.empty());
}

TEST_F(NetSessionImplTest, SendsOfAHandlerThatThenDisconnectsStillLeave) {
    std::optional<bool> result;
    session.Connect("127.0.0.1", server.Port(), 3000, [&result](bool ok) { result = ok; });
    ASSERT_TRUE(RunUntil([&] { return result.has_value(); }));
    bool answered = false;
    receiver.onFrame = [&](std::span<std::uint8_t> buffer, int index, int) {
        if (answered || NetFrame::MarkOf(buffer[static_cast<std::size_t>(index)]) != NetFrameMark::Protocol) return;
        answered = true;
        EXPECT_TRUE(Send(EchoFrame("second")));
        EXPECT_TRUE(Send(EchoFrame("third")));
        session.Disconnect();
    };
    ASSERT_TRUE(Send(EchoFrame("first")));
    ASSERT_TRUE(RunUntil([&] { return server.Stats().protocolMessagesReceived == 3; }));
    EXPECT_TRUE(answered);
    EXPECT_TRUE(errors.empty());
}

TEST_F(NetSessionImplTest, ASendInsideRunThatFailsToLeaveIsReportedAsANetworkError) {
    // A raw peer that accepts and then neither reads nor closes: the
    // reference server would close on the client's half-close below, and its
    // end of stream would be reported instead of the failed send.
    asio::io_context peerContext;
    asio::ip::tcp::acceptor acceptor(peerContext, {asio::ip::make_address_v4("127.0.0.1"), 0});
    asio::ip::tcp::socket peer(peerContext);
    std::thread accepting([&] { acceptor.accept(peer); });
    std::optional<bool> result;
    session.Connect("127.0.0.1", acceptor.local_endpoint().port(), 3000, [&](bool ok) {
        result = ok;
        // Inside Run: the socket can no longer send, and the bytes accepted
        // here fail to leave when the Run hands them over at its end.
        ::shutdown(session.CurrentNetData()->socketHandle, SHUT_WR);
        EXPECT_TRUE(Send(EchoFrame("doomed")));
    });
    ASSERT_TRUE(RunUntil([&] { return !errors.empty(); }));
    accepting.join();
    EXPECT_TRUE(result.value_or(false));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("SOCKET发送数据异常：", 0), 0u) << errors[0];
}

TEST_F(NetSessionImplTest, BadAddressRaisesAfterDroppingTheEarlierConnection) {
    std::optional<bool> result;
    session.Connect("127.0.0.1", server.Port(), 3000, [&result](bool ok) { result = ok; });
    ASSERT_TRUE(RunUntil([&] { return result.has_value(); }));
    EXPECT_THROW(session.Connect("300.1.1.1", server.Port(), 3000, [](bool) { FAIL(); }), std::exception);
    EXPECT_EQ(session.CurrentNetData(), nullptr);
    RunFor(std::chrono::milliseconds(10));
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace tideshell
