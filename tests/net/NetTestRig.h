#pragma once
// Fixture of the connection tests: a real tideserver on loopback, the real
// NetComponent, a manual clock for the timer service, and the log captured.
// Frames are stepped by hand in the frame driver's order (NetComponent.Run,
// then TimerCore.Run); short real sleeps between frames let the sockets work.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TideServer.h"
#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/MainThreadQueue.h"
#include "net/NetComponent.h"
#include "tasks/TimerCore.h"

namespace tideshell {

class NetTestRig : public ::testing::Test {
protected:
    void SetUp() override {
        engine::MainThreadQueue::BindToCurrentThread();
        engine::Log::SetConsoleLevel(engine::LogType::Exception);
        subscription_ = engine::Log::Subscribe([this](const std::string& message, const std::string&, engine::LogType) {
            std::lock_guard lock(logMutex_);
            logs_.push_back(message);
        });
        TimerCore::Reset();
        StartServer();
        net_ = &NetComponent::Instance();
        net_->RecvNtfEvent.Subscribe([this](std::string_view name, NetComponent::Payload payload) {
            notifications.emplace_back(name, std::string(payload.begin(), payload.end()));
        });
        net_->NetErrorEvent.Subscribe([this](const std::string& message) { errors.push_back(message); });
        net_->NetReconnectEvent.Subscribe([this](int action) { reconnectEvents.push_back(action); });
    }

    void TearDown() override {
        NetComponent::DestroyInstance();
        if (server) server->Stop();
        TimerCore::Reset();
        // Nothing secret may ever reach the log.
        for (const auto& secret : secrets_) {
            for (const auto& line : Logs()) EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
        engine::Log::SetConsoleLevel(engine::LogType::Info);
    }

    virtual TideServerOptions ServerOptions() { return {}; }

    void StartServer() {
        server = std::make_unique<TideServer>(ServerOptions());
        server->Start();
    }

    // One frame of the frame driver.
    void Frame() {
        engine::MainThreadQueue::Drain();
        net_->Run();
        TimerCore::Run();
    }

    // Steps frames until done() holds, at most `seconds` of real time.
    bool RunUntil(const std::function<bool()>& done, double seconds = 5.0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            Frame();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return done();
    }

    // Steps frames for a stretch of real time (to show that nothing happens).
    void RunFor(double seconds) {
        RunUntil([] { return false; }, seconds);
    }

    // Lets the manual clock jump, then runs the timers due.
    void Advance(double seconds) {
        clock_.Advance(seconds);
        Frame();
    }

    // Connects and waits until the server has accepted the connection too
    // (the client may see it established first).
    bool ConnectNow(int timeoutMs = 3000) {
        const int accepted = server->Stats().connectionsAccepted;
        std::optional<bool> result;
        net_->Connect("127.0.0.1", server->Port(), timeoutMs, [&result](bool ok) { result = ok; });
        return RunUntil([&] { return result.has_value(); }) && *result &&
               RunUntil([&] { return server->Stats().connectionsAccepted > accepted; });
    }

    // Connects and logs in: the session id and key granted by the server are
    // handed to the manager, which enciphers from then on.
    void Login() {
        ASSERT_TRUE(ConnectNow());
        std::optional<std::string> grant;
        Request("LoginReq", "player", [&grant](std::optional<NetComponent::Payload> answer) {
            ASSERT_TRUE(answer);
            grant = std::string(answer->begin(), answer->end());
        });
        ASSERT_TRUE(RunUntil([&] { return grant.has_value(); }));
        const auto split = grant->find('\n');
        ASSERT_NE(split, std::string::npos);
        sessionGuid = grant->substr(0, split);
        const std::string key = grant->substr(split + 1);
        secrets_ = {sessionGuid, key};
        net_->SetEncryptProtocolKey(sessionGuid, std::vector<std::uint8_t>(key.begin(), key.end()));
    }

    void Request(const std::string& name, const std::string& payload, NetComponent::ResponseHandler handler = {}) {
        const std::vector<std::uint8_t> bytes(payload.begin(), payload.end());
        net_->SendRequest(name, bytes, std::move(handler));
    }

    // A request whose answer text is appended to answers.
    void Echo(const std::string& payload) {
        Request("EchoReq", payload, [this](std::optional<NetComponent::Payload> answer) {
            answers.push_back(answer ? std::string(answer->begin(), answer->end()) : std::string("<none>"));
        });
    }

    std::vector<std::string> Logs() {
        std::lock_guard lock(logMutex_);
        return logs_;
    }
    int CountLogs(const std::string& text) {
        int count = 0;
        for (const auto& line : Logs()) count += line == text ? 1 : 0;
        return count;
    }
    bool HasLogStartingWith(const std::string& prefix) {
        for (const auto& line : Logs()) {
            if (line.starts_with(prefix)) return true;
        }
        return false;
    }

    engine::ScopedManualClock clock_{1000.0};
    std::unique_ptr<TideServer> server;
    NetComponent* net_ = nullptr;
    std::string sessionGuid;
    std::vector<std::pair<std::string, std::string>> notifications;
    std::vector<std::string> errors;
    std::vector<int> reconnectEvents;
    std::vector<std::string> answers;

private:
    engine::Log::Subscription subscription_;
    std::mutex logMutex_;
    std::vector<std::string> logs_;
    std::vector<std::string> secrets_;
};

}  // namespace tideshell
