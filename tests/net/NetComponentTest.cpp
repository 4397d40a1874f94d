// The connection manager against the reference server over loopback TCP.
#include <gtest/gtest.h>

#include <asio/post.hpp>

#include <algorithm>
#include <future>

#include "NetTestRig.h"
#include "net/NetIoService.h"

namespace tideshell {
namespace {

using NetComponentTest = NetTestRig;

// Four requests share one name, so the name cannot tell their answers apart; the order of the
// answers shows that each went to the oldest request still waiting. No answer may spill over into
// the notifications.
TEST_F(NetComponentTest, SameNamedRequestsAreAnsweredInTheOrderSent) {
    ASSERT_TRUE(ConnectNow());
    for (const char* payload : {"1", "2", "3", "4"}) Echo(payload);
    EXPECT_FALSE(net_->IsAllReqResponsed());
    ASSERT_TRUE(RunUntil([&] { return answers.size() == 4; }));
    EXPECT_EQ(answers, (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_TRUE(net_->IsAllReqResponsed());
    EXPECT_TRUE(notifications.empty());
}

TEST_F(NetComponentTest, AMessageNamedLikeAnAnswerGoesToTheOldestPendingRequest) {
    ASSERT_TRUE(ConnectNow());
    // Nothing pending: a notification.
    server->Notify("EchoAck", "unasked");
    ASSERT_TRUE(RunUntil([&] { return notifications.size() == 1; }));
    EXPECT_EQ(notifications[0], (std::pair<std::string, std::string>{"EchoAck", "unasked"}));

    // Pending: the server's own message with the answer's name is taken as
    // the answer, and the real answer that follows becomes a notification.
    server->SetAnswerDelay(150);
    // The 150 ms delay holds the real answer back, so the server's own EchoAck arrives first and
    // uses up the only pending request. When "asked" comes, nobody is waiting for it any more.
    Echo("asked");
    server->Notify("EchoAck", "first");
    ASSERT_TRUE(RunUntil([&] { return notifications.size() == 2; }));
    EXPECT_EQ(answers, (std::vector<std::string>{"first"}));
    EXPECT_EQ(notifications[1], (std::pair<std::string, std::string>{"EchoAck", "asked"}));
}

TEST_F(NetComponentTest, AcknowledgementsTrimTheResendCacheBothWays) {
    ASSERT_TRUE(ConnectNow());
    for (int n = 0; n < 20; ++n) Echo(std::to_string(n));
    // No run has happened since the sends, so all 20 frames are still held for a resend. The queue
    // then drains as the server's acknowledgements are handled, while SendId keeps counting: 20
    // sent, 0 held.
    EXPECT_EQ(net_->MessageCache().MessageQueueCount(), 20);
    ASSERT_TRUE(RunUntil([&] { return answers.size() == 20 && net_->MessageCache().MessageQueueCount() == 0; }));
    EXPECT_EQ(net_->MessageCache().SendId(), 20);
    EXPECT_EQ(net_->MessageCache().GetReceiveId(), 20);
    // The client acknowledged every answer it received.
    ASSERT_TRUE(RunUntil([&] { return server->Stats().acksReceived == 20; }));
}

// Acknowledgements are put off to travel with the next frame, but no more than
// kMaxDeferredAcknowledgements of them. Three notifications and the answer make 4 messages, few
// enough for some to wait; of the 301 messages in the second case at most that limit may still be
// unsent.
TEST_F(NetComponentTest, AFewAcknowledgementsWaitForTheNextFrameSentAndABurstsLeaveAtOnce) {
    ASSERT_TRUE(ConnectNow());
    struct Case {
        int notifications;
        bool someWait;  // true: a few, kept for the next frame sent
    };
    for (const Case c : {Case{3, true}, Case{300, false}}) {
        SCOPED_TRACE(c.notifications);
        // The server's count and the notification list both run on from one case to the next, so
        // each case measures from its own starting point.
        const int before = server->Stats().acksReceived;
        const std::size_t seen = notifications.size();
        const int messages = c.notifications + 1;  // the answer too
        Request("NtfReq", std::to_string(c.notifications) + " 0");
        // The whole burst has come when the Run that cuts it begins.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_TRUE(RunUntil([&] { return notifications.size() == seen + static_cast<std::size_t>(c.notifications); }));
        // No Run from here on: what the server gets was sent by the last one.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const int received = server->Stats().acksReceived - before;
        if (c.someWait) {
            EXPECT_LT(received, messages);
        } else {
            EXPECT_GE(received, messages - NetComponent::kMaxDeferredAcknowledgements);
        }
        // The next frame sent takes whatever still waits.
        Echo("next");
        // At least, not exactly: the answer to "next" is a message as well, and its
        // acknowledgement may already be in the count.
        ASSERT_TRUE(RunUntil([&] { return server->Stats().acksReceived - before >= messages; }));
    }
}

TEST_F(NetComponentTest, ABurstsAcknowledgementsLeaveWhileTheRunStillReadsIt) {
    ASSERT_TRUE(ConnectNow());
    // Some 180 KB of notifications: more than a read takes. The handlers
    // take a while, so the socket holds the rest by the next read of the
    // same run.
    constexpr int kBurst = 10000;
    const int before = server->Stats().acksReceived;
    int runs = 0, firstRun = -1, lastRun = -1, acknowledgedByTheLast = 0;
    const int subscription = net_->RecvNtfEvent.Subscribe([&](std::string_view, NetComponent::Payload) {
        // Five microseconds for each of 10000 notifications make the handlers of the burst take at
        // least 50 ms together.
        const auto busyUntil = std::chrono::steady_clock::now() + std::chrono::microseconds(5);
        while (std::chrono::steady_clock::now() < busyUntil) {
        }
        if (firstRun < 0) firstRun = runs;
        // This finds the last notification only if the list already holds the current one when
        // this handler is called, so the subscriber that fills the list has to run first.
        if (notifications.size() != static_cast<std::size_t>(kBurst)) return;
        lastRun = runs;
        // Still inside the Run: the acknowledgements of the reads before
        // this one's have left already.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        // Polling gives the server up to two seconds to count what was sent. Half the burst, 5000,
        // is enough to show that the sending did not wait for the run to end.
        do {
            acknowledgedByTheLast = server->Stats().acksReceived - before;
        } while (acknowledgedByTheLast < kBurst / 2 && std::chrono::steady_clock::now() < deadline);
    });
    // The I/O thread, which takes the bytes when no run comes for a while,
    // is held meanwhile: they wait in the socket for the run.
    std::promise<void> release;
    // The posted task takes its own copy of the shared future, so what it waits on stays valid
    // however this function is left.
    std::shared_future<void> released = release.get_future().share();
    asio::post(NetIoService::Context(), [released] { released.wait(); });
    Request("NtfReq", std::to_string(kBurst) + " 0");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const bool burstCame = RunUntil([&] {
        // The count steps when the condition is checked and stands still while a run is handling
        // notifications. Equal values for the first and the last notification therefore mean that
        // one run delivered them all.
        ++runs;
        return notifications.size() == static_cast<std::size_t>(kBurst);
    });
    release.set_value();
    ASSERT_TRUE(burstCame);
    net_->RecvNtfEvent.Unsubscribe(subscription);
    ASSERT_EQ(firstRun, lastRun) << "the burst came over more than one run";
    // The figure was taken inside the last notification's handler, so it counts only what had left
    // before that run was over.
    EXPECT_GE(acknowledgedByTheLast, kBurst / 2);
    // The rest leave by the next run at the latest: every message is acknowledged once.
    ASSERT_TRUE(RunUntil([&] { return server->Stats().acksReceived - before == kBurst + 1; }));
    // The exact count could be met in passing while surplus acknowledgements are still on their
    // way. Running a little longer lets them arrive before the count is checked again.
    RunFor(0.05);
    EXPECT_EQ(server->Stats().acksReceived - before, kBurst + 1);
}

// Login sets up the session whose key ciphers what follows. The two counts of 2 cover the echoes
// alone, so the login exchange itself is not among the ciphered messages. The 5000-byte payload
// and the one without bytes have to survive the round trip alike.
TEST_F(NetComponentTest, EncipheredExchange) {
    Login();
    const std::string payload(5000, 'q');
    Echo(payload);
    Echo("");
    ASSERT_TRUE(RunUntil([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers[0], payload);
    EXPECT_EQ(answers[1], "");
    const auto stats = server->Stats();
    EXPECT_EQ(stats.cipheredMessagesReceived, 2);
    EXPECT_EQ(stats.cipheredMessagesSent, 2);
}

TEST_F(NetComponentTest, RequestsWhileNotConnectedAnswerNothingAtOnce) {
    Echo("lost");
    EXPECT_EQ(answers, (std::vector<std::string>{"<none>"}));
    EXPECT_TRUE(net_->IsAllReqResponsed());
    EXPECT_EQ(net_->MessageCache().SendId(), 0);
    // Names are checked even while there is no connection. "EchoRsp" lacks the Req ending, and the
    // bare "Req" is refused as well; both throw to the caller instead of completing the callback.
    try {
        Request("EchoRsp", "x");
        FAIL() << "no failure";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "SendRequest协议名称错误：EchoRsp");
    }
    EXPECT_THROW(Request("Req", "x"), std::invalid_argument);
}

TEST_F(NetComponentTest, ClearResponseByGroupForgetsThoseRequests) {
    ASSERT_TRUE(ConnectNow());
    server->SetAnswerDelay(50);
    Echo("e");
    bool shopAnswered = false;
    Request("ShopBuyReq", "s", [&](auto) { shopAnswered = true; });
    // Clearing the group forgets the waiting callback, not the request, which is already on its
    // way. The server still answers it, and since nobody waits for ShopBuyAck any more, it comes
    // out as a notification. The echo outside the group keeps its callback.
    net_->ClearResponseByGroup("Shop");
    ASSERT_TRUE(RunUntil([&] { return answers.size() == 1 && notifications.size() == 1; }));
    EXPECT_FALSE(shopAnswered);
    EXPECT_EQ(notifications[0].first, "ShopBuyAck");
}

TEST_F(NetComponentTest, FailingHandlerIsLoggedAndTheNextFrameStillRuns) {
    ASSERT_TRUE(ConnectNow());
    // The exception is caught around this one callback and logged with the name of the answer. If
    // it escaped, the EchoAck behind it would not be delivered in its turn.
    Request("BoomReq", "", [](auto) { throw std::runtime_error("handler broke"); });
    Echo("after");
    ASSERT_TRUE(RunUntil([&] { return answers.size() == 1; }));
    EXPECT_EQ(CountLogs("接收协议[BoomAck]时遇到异常：\nhandler broke"), 1);
}

TEST_F(NetComponentTest, ReconnectAfterServerDropResendsBothWays) {
    // Login rather than ConnectNow: without a session the drop would end the connection for good
    // instead of starting a reconnect.
    Login();
    // Ten notifications, 20 ms apart; drop the connection after the second.
    Request("NtfReq", "10 20");
    ASSERT_TRUE(RunUntil([&] { return notifications.size() >= 2; }));
    server->DropConnections();
    // Requests sent into the broken connection before the client notices,
    // and notifications the server makes while nobody is connected.
    for (int n = 0; n < 5; ++n) Echo("r" + std::to_string(n));
    // With ticks 20 ms apart, 70 ms leaves room for about three more of them while the client has
    // not yet run and so has not reconnected.
    std::this_thread::sleep_for(std::chrono::milliseconds(70));
    ASSERT_TRUE(RunUntil([&] { return answers.size() == 5 && notifications.size() == 10; }))
        << answers.size() << " answers, " << notifications.size() << " notifications";
    std::vector<std::string> ticks;
    for (const auto& [name, payload] : notifications) {
        EXPECT_EQ(name, "TickNtf");
        ticks.push_back(payload);
    }
    // Comparing whole sequences rules out loss, repetition and reordering at once, here for what
    // the server resends and below for the requests the client resends.
    EXPECT_EQ(ticks, (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
    EXPECT_EQ(answers, (std::vector<std::string>{"r0", "r1", "r2", "r3", "r4"}));
    // The reconnect event carries 1 when a reconnect begins and 2 when it is over. The 2 does not
    // tell success from failure: sessions that end in an error raise the same pair.
    EXPECT_EQ(reconnectEvents, (std::vector<int>{1, 2}));
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(CountLogs("重连成功"), 1);
    EXPECT_EQ(CountLogs("连接建立成功，发送重连请求..."), 1);
    const auto stats = server->Stats();
    EXPECT_EQ(stats.reconnectsAccepted, 1);
    EXPECT_GT(stats.framesResent, 0);
    EXPECT_TRUE(HasLogStartingWith("网络错误："));
    EXPECT_FALSE(net_->IsReconnecting());
}

TEST_F(NetComponentTest, AcknowledgementsOwedOnALeftConnectionNeverReachTheNextOne) {
    bool reconnectFromHandler = false;
    net_->RecvNtfEvent.Subscribe([&](std::string_view, NetComponent::Payload) {
        if (reconnectFromHandler) net_->TryReconnect();
    });
    Login();
    // The login answer's acknowledgement has to be counted before the cases begin, or it could be
    // mistaken for one that leaked from the old connection.
    ASSERT_TRUE(RunUntil([&] { return server->Stats().acksReceived == 1; }));  // the login answer's
    // Two ways to leave a connection with a notification's acknowledgement
    // still owed, one after the other in the same session.
    const std::vector<std::pair<std::string, std::function<void()>>> leavings = {
        // The notification and the end of the stream are read in one step.
        {"server drop", [&] { server->DropConnections(); }},
        // The scripts give up on the connection in the notification's handler.
        {"scripts' reconnect", [&] { reconnectFromHandler = true; }},
    };
    for (std::size_t n = 0; n < leavings.size(); ++n) {
        SCOPED_TRACE(leavings[n].first);
        const int acks = server->Stats().acksReceived;
        reconnectEvents.clear();
        server->Notify("TickNtf", "last words");
        leavings[n].second();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(RunUntil([&] { return notifications.size() == n + 1 && reconnectEvents.size() == 2; }));
        // Switched off as soon as the reconnect is through, or a later notification would start
        // another one.
        reconnectFromHandler = false;
        Echo("after");
        // The one new acknowledgement is for the answer to "after". The notification's own was
        // still owed when its connection was left, and it goes with that connection.
        ASSERT_TRUE(RunUntil([&] { return answers.size() == n + 1 && server->Stats().acksReceived == acks + 1; }));
        // An old acknowledgement sent on the new connection would trim a
        // frame the server must still hold for resending.
        RunFor(0.1);
        EXPECT_EQ(server->Stats().acksReceived, acks + 1);
        EXPECT_EQ(notifications.size(), n + 1);
        EXPECT_EQ(reconnectEvents, (std::vector<int>{1, 2}));
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(NetComponentTest, ServerDropsAfterCountLoseNothing) {
    Login();
    server->SetDropAfterFrames(4);
    for (int n = 0; n < 20; ++n) Echo(std::to_string(n));
    // The last answer alone is not enough to wait for, as a reconnect may still be under way when
    // it arrives; the checks below are meant for a settled session.
    ASSERT_TRUE(RunUntil([&] { return answers.size() == 20 && !net_->IsReconnecting(); }));
    for (int n = 0; n < 20; ++n) EXPECT_EQ(answers[static_cast<std::size_t>(n)], std::to_string(n));
    EXPECT_GE(server->Stats().reconnectsAccepted, 1);
    EXPECT_TRUE(errors.empty());
}

class NetComponentRandomDropTest : public NetTestRig {
protected:
    TideServerOptions ServerOptions() override {
        TideServerOptions options;
        options.dropProbability = 0.1;
        // A fixed seed starts the server's random choices from the same state each time the test
        // is run.
        options.seed = 77;
        return options;
    }
};

TEST_F(NetComponentRandomDropTest, EveryRequestAnsweredOnce) {
    Login();
    for (int n = 0; n < 200; ++n) {
        Echo(std::to_string(n));
        // Waiting after each tenth request (n = 9, 19, up to 199) keeps no more than ten of them
        // unanswered and spreads the 200 over many connections, so that drops hit requests,
        // answers and reconnects at different moments.
        if (n % 10 == 9) {
            ASSERT_TRUE(RunUntil([&] { return answers.size() == static_cast<std::size_t>(n + 1); }));
        }
    }
    for (int n = 0; n < 200; ++n) EXPECT_EQ(answers[static_cast<std::size_t>(n)], std::to_string(n));
    // A request or an answer that was resent and then delivered twice would show up as an extra
    // entry during this time, hence the exact 200 below.
    RunFor(0.05);
    EXPECT_EQ(answers.size(), 200u);
    EXPECT_GE(server->Stats().connectionsDropped, 5);
    EXPECT_TRUE(errors.empty());
}

TEST_F(NetComponentTest, FailingEventSubscribersDoNotStopTheReconnect) {
    Login();
    // This subscriber throws for both events, 1 and 2, which gives the two log lines expected
    // below. The fixture's subscriber must still see both, and the reconnect must run to its end.
    net_->NetReconnectEvent.Subscribe([](int) { throw std::runtime_error("script error in OnNetReconnect"); });
    server->DropConnections();
    Echo("through");
    ASSERT_TRUE(RunUntil([&] { return answers.size() == 1 && !net_->IsReconnecting(); }));
    EXPECT_EQ(reconnectEvents, (std::vector<int>{1, 2}));
    EXPECT_EQ(CountLogs("script error in OnNetReconnect"), 2);
    EXPECT_EQ(CountLogs("重连成功"), 1);
}

TEST_F(NetComponentTest, RequestDuringReconnectGoesOutAfterIt) {
    Login();
    server->DropConnections();
    ASSERT_TRUE(RunUntil([&] { return net_->IsReconnecting(); }));
    const int receivedBefore = server->Stats().protocolMessagesReceived;
    Echo("during");
    // The request is only cached: one frame is held, to be sent once the session has resumed.
    EXPECT_EQ(net_->MessageCache().MessageQueueCount(), 1);
    ASSERT_TRUE(RunUntil([&] { return answers.size() == 1; }));
    EXPECT_EQ(answers[0], "during");
    // Exactly one more message has reached the server, so the request was not sent a second time
    // when the cached frames were resent.
    EXPECT_EQ(server->Stats().protocolMessagesReceived, receivedBefore + 1);
    EXPECT_EQ(reconnectEvents, (std::vector<int>{1, 2}));
}

TEST_F(NetComponentTest, ReconnectAnswersThatEndTheSession) {
    struct Case {
        ReconnectAnswerMode mode;
        int value;
        std::string logStart;
        std::string error;
    };
    // After the login the client has sent one message and holds none, the server having
    // acknowledged it. With an offset of 1 the server claims to have received 2, which matches
    // nothing the client can resend from. A received id of 0 counts as a refusal even though the
    // error code is 0.
    const std::vector<Case> cases = {
        {ReconnectAnswerMode::Refuse, 5, "重连被拒绝 errcode:5 remoteRecvId:1", "网络恢复失败，错误码：5"},
        {ReconnectAnswerMode::ZeroRecvId, 0, "重连被拒绝 errcode:0 remoteRecvId:0", "网络恢复失败，错误码：0"},
        {ReconnectAnswerMode::RecvIdOffset, 1,
         "重连失败，由于本地消息缓存队列无法匹配服务端 remoteRecvId:2 sendId:1 queue:0", "网络恢复失败"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        errors.clear();
        reconnectEvents.clear();
        // The previous case leaves its answer mode set and its session ended, so normal answers
        // are restored before the new login.
        server->SetReconnectAnswer(ReconnectAnswerMode::Normal);
        Login();
        server->SetReconnectAnswer(c.mode, c.value);
        server->DropConnections();
        ASSERT_TRUE(RunUntil([&] { return !errors.empty(); }));
        EXPECT_EQ(errors, (std::vector<std::string>{c.error}));
        EXPECT_EQ(reconnectEvents, (std::vector<int>{1, 2}));
        EXPECT_TRUE(HasLogStartingWith(c.logStart));
        EXPECT_FALSE(net_->IsConnected());
        EXPECT_FALSE(net_->IsReconnecting());
        // The cache is reset together with the failed session. The next login therefore counts
        // from 0 again, which is why each case can expect the same small ids in its log line.
        EXPECT_EQ(net_->MessageCache().SendId(), 0);
    }
}

TEST_F(NetComponentTest, BreakWithoutSessionEndsTheConnection) {
    // ConnectNow gives a connection without a session, so there is nothing to resume: the break is
    // reported as one error, and no reconnect event is raised.
    ASSERT_TRUE(ConnectNow());
    server->DropConnections();
    ASSERT_TRUE(RunUntil([&] { return !errors.empty(); }));
    EXPECT_EQ(errors, (std::vector<std::string>{"与服务器断开连接"}));
    EXPECT_EQ(CountLogs("会话Guid为空，当前阶段不支持重连，尝试断开..."), 1);
    EXPECT_TRUE(reconnectEvents.empty());
}

TEST_F(NetComponentTest, TenFailedAttemptsAndNoEleventh) {
    Login();
    const int port = server->Port();
    server->Stop();  // nothing listens any more: every attempt is refused
    for (int attempt = 1; attempt <= 10; ++attempt) {
        ASSERT_TRUE(RunUntil([&] { return CountLogs("建立连接失败") == attempt; })) << attempt;
        EXPECT_EQ(CountLogs("正在尝试第" + std::to_string(attempt) + "次重连... 127.0.0.1:" + std::to_string(port)), 1);
        // The next attempt waits for the 3000 ms pause.
        Advance(2.9);
        EXPECT_EQ(CountLogs("建立连接失败"), attempt);
        // The 2.9 s before fell just short of the pause; 3.1 s in all is past it. The next turn of
        // the loop then waits for the following attempt to be refused.
        Advance(0.2);
    }
    EXPECT_EQ(errors, (std::vector<std::string>{"与服务器多次重连失败，请检查本地网络设置。"}));
    EXPECT_EQ(CountLogs("建立连接失败，重连次数已达上限，尝试断开..."), 1);
    // Ten seconds are more than three pauses, so an eleventh attempt would show itself here if one
    // were still scheduled.
    Advance(10);
    RunFor(0.05);
    EXPECT_TRUE(HasLogStartingWith("正在尝试第10次重连"));
    EXPECT_FALSE(HasLogStartingWith("正在尝试第11次重连"));
    EXPECT_EQ(reconnectEvents, (std::vector<int>{1, 2}));
}

TEST_F(NetComponentTest, UnansweredReconnectRequestIsRetriedAfterThePause) {
    Login();
    server->SetReconnectAnswer(ReconnectAnswerMode::Silent);
    server->DropConnections();
    ASSERT_TRUE(RunUntil([&] { return CountLogs("连接建立成功，发送重连请求...") == 1; }));
    RunFor(0.05);
    Advance(2.9);
    EXPECT_EQ(CountLogs("检测到未收到重连回应，这里进行重试..."), 0);
    // The server answers again before the pause runs out, so the second attempt succeeds where the
    // first got no reply. The clock stands at 2.9 s here and passes 3000 ms with the next step.
    server->SetReconnectAnswer(ReconnectAnswerMode::Normal);
    Advance(0.2);
    EXPECT_EQ(CountLogs("检测到未收到重连回应，这里进行重试..."), 1);
    EXPECT_TRUE(HasLogStartingWith("正在尝试第2次重连... "));
    ASSERT_TRUE(RunUntil([&] { return CountLogs("重连成功") == 1; }));
    EXPECT_EQ(reconnectEvents, (std::vector<int>{1, 2}));
    // The pending pause of the first attempt was superseded: it retries nothing.
    Advance(3.1);
    EXPECT_EQ(CountLogs("检测到未收到重连回应，这里进行重试..."), 1);
}

TEST_F(NetComponentTest, ConnectDuringReconnectStartsAFreshSession) {
    Login();
    // The long delay keeps this request unanswered and the silent reconnect keeps the session from
    // resuming. Connect is therefore called with a waiting callback, a used send id and a pending
    // retry, all of which it has to discard.
    server->SetAnswerDelay(10000);
    Echo("cached");
    server->SetReconnectAnswer(ReconnectAnswerMode::Silent);
    server->DropConnections();
    ASSERT_TRUE(RunUntil([&] { return CountLogs("连接建立成功，发送重连请求...") == 1; }));
    EXPECT_EQ(reconnectEvents, (std::vector<int>{1}));
    server->SetAnswerDelay(0);
    std::optional<bool> result;
    net_->Connect("127.0.0.1", server->Port(), 3000, [&result](bool ok) { result = ok; });
    // Connect ends the running reconnect inside the call. The closing event is raised, the waiting
    // requests are forgotten and the ids are back at 0 before the new connection is up.
    EXPECT_EQ(reconnectEvents, (std::vector<int>{1, 2}));
    EXPECT_FALSE(net_->IsReconnecting());
    EXPECT_TRUE(net_->IsAllReqResponsed());
    EXPECT_EQ(net_->MessageCache().SendId(), 0);
    ASSERT_TRUE(RunUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
    Echo("fresh");
    ASSERT_TRUE(RunUntil([&] { return answers.size() == 1; }));
    EXPECT_EQ(answers[0], "fresh");
    // This passes the pause of the abandoned attempt, whose retry must not break into the new
    // session.
    Advance(3.1);
    EXPECT_EQ(CountLogs("检测到未收到重连回应，这里进行重试..."), 0);
    EXPECT_TRUE(errors.empty());
}

TEST_F(NetComponentTest, LogoutOrDisconnectDuringReconnectEndIt) {
    for (const bool logout : {true, false}) {
        SCOPED_TRACE(logout ? "logout" : "disconnect");
        errors.clear();
        reconnectEvents.clear();
        server->SetReconnectAnswer(ReconnectAnswerMode::Normal);
        Login();
        // Outside a reconnect a logout changes nothing.
        net_->NotifyUserLogout();
        EXPECT_TRUE(net_->IsConnected());
        server->SetReconnectAnswer(ReconnectAnswerMode::Silent);
        server->DropConnections();
        ASSERT_TRUE(RunUntil([&] { return net_->IsReconnecting(); }));
        if (logout) {
            net_->NotifyUserLogout();
            EXPECT_EQ(errors, (std::vector<std::string>{""}));
        } else {
            net_->Disconnect();
            EXPECT_TRUE(errors.empty());
        }
        // Both ways out close the reconnect with event 2 and leave the client neither connected
        // nor reconnecting. They differ in the error event: a logout raises it once, Disconnect
        // does not raise it.
        EXPECT_EQ(reconnectEvents, (std::vector<int>{1, 2}));
        EXPECT_FALSE(net_->IsReconnecting());
        EXPECT_FALSE(net_->IsConnected());
    }
}

TEST_F(NetComponentTest, ConnectTimeOut) {
    // The time-out runs out in the same frame in which the socket reports
    // the connection: it counts as failed.
    std::optional<bool> result;
    net_->Connect("127.0.0.1", server->Port(), 3000, [&result](bool ok) { result = ok; });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    clock_.Advance(3.5);
    // The timers are run by hand before a run handles the finished connection, so the time-out
    // gets there first: 3.5 s is past the 3000 ms allowed.
    TimerCore::Run();
    ASSERT_TRUE(RunUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
    EXPECT_FALSE(net_->IsConnected());

    // A time-out of 0 waits without limit.
    result.reset();
    net_->Connect("127.0.0.1", server->Port(), 0, [&result](bool ok) { result = ok; });
    clock_.Advance(1000.0);
    TimerCore::Run();
    ASSERT_TRUE(RunUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
}

TEST_F(NetComponentTest, ConnectRefusedAndBadAddress) {
    // The port is read while the server still runs; once it has stopped, nothing listens there and
    // the connection is refused.
    const int port = server->Port();
    server->Stop();
    std::optional<bool> result;
    net_->Connect("127.0.0.1", port, 3000, [&result](bool ok) { result = ok; });
    ASSERT_TRUE(RunUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
    bool called = false;
    // A refused connection is reported through the callback, but an address that cannot be parsed
    // throws from the call itself. The callback must then stay silent, during the call and in the
    // runs after it.
    EXPECT_THROW(net_->Connect("not-an-ip", port, 3000, [&called](bool) { called = true; }), std::exception);
    RunFor(0.02);
    EXPECT_FALSE(called);
}

// The two extremes of framing over one socket: a single frame spread over many reads and many
// frames within one read. The notifications' payloads count from 1, so a lost or swapped frame
// shows in the comparison.
TEST_F(NetComponentTest, LargeFramesAndBurstsOverTheSocket) {
    Login();
    const std::string big(200000, 'B');  // many socket reads
    Echo(big);
    Request("NtfReq", "300 0");  // many frames per read
    ASSERT_TRUE(RunUntil([&] { return answers.size() == 1 && notifications.size() == 300; }));
    EXPECT_EQ(answers[0], big);
    for (int n = 0; n < 300; ++n) EXPECT_EQ(notifications[static_cast<std::size_t>(n)].second, std::to_string(n + 1));
}

TEST_F(NetComponentTest, MalformedStreamsFromTheServer) {
    // A bad length or control mark costs the whole connection. A frame that is cut correctly but
    // whose protocol message cannot be read is skipped alone.
    enum class Outcome {
        EndsConnection,  // a network error, then a reconnect that resumes
        Dropped,         // the frame alone goes, counted as received
    };
    struct Case {
        MalformedFrame kind;
        std::string log;  // error logged first (prefix)
        Outcome outcome;
    };
    const std::vector<Case> cases = {
        {MalformedFrame::ZeroLength, "len==0 ms.Length=8 content=00 00 00 00 54 49 44 45 ", Outcome::EndsConnection},
        {MalformedFrame::NegativeLength, "invalid frame length -1", Outcome::EndsConnection},
        {MalformedFrame::ShortLength, "invalid frame length 2", Outcome::EndsConnection},
        {MalformedFrame::Headerless, "invalid frame length 4", Outcome::EndsConnection},
        {MalformedFrame::HugeLength, "invalid frame length 2147483632", Outcome::EndsConnection},
        {MalformedFrame::Mark3, "不支持的控制标记：3", Outcome::EndsConnection},
        {MalformedFrame::BadReconnectLength, "接收重连应答消息的包体长度错误:3", Outcome::EndsConnection},
        {MalformedFrame::CipherFlag2, "不支持的协议加密方式：2", Outcome::Dropped},
        {MalformedFrame::NoNameTerminator, "解析协议名称出错：\n", Outcome::Dropped},
    };
    Login();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.log);
        const int resumedBefore = CountLogs("重连成功");
        const int receivedBefore = net_->MessageCache().GetReceiveId();
        server->SendMalformed(c.kind);
        ASSERT_TRUE(RunUntil([&] { return HasLogStartingWith(c.log); }));
        if (c.outcome == Outcome::EndsConnection) {
            ASSERT_TRUE(RunUntil([&] { return CountLogs("重连成功") == resumedBefore + 1; }));
            // The frame that broke the connection was not counted as received, so the session
            // resumes from the same id as before.
            EXPECT_EQ(net_->MessageCache().GetReceiveId(), receivedBefore);
        } else {
            EXPECT_EQ(net_->MessageCache().GetReceiveId(), receivedBefore + 1);
            // The server counted it as sent: a reconnect resumes without
            // sending it again, so it cannot come round once more.
            server->DropConnections();
            ASSERT_TRUE(RunUntil([&] { return CountLogs("重连成功") == resumedBefore + 1; }));
        }
        // Either way the session goes on.
        answers.clear();
        Echo("still");
        ASSERT_TRUE(RunUntil([&] { return answers.size() == 1; }));
        RunFor(0.05);
        EXPECT_EQ(CountLogs("重连成功"), resumedBefore + 1);
        // Lines are counted by their beginning because the table gives only the start of each
        // text. Exactly one shows that the bad frame was met once and did not come back with the
        // resumed session.
        int logged = 0;
        for (const auto& line : Logs()) logged += line.starts_with(c.log) ? 1 : 0;
        EXPECT_EQ(logged, 1);
    }
    EXPECT_TRUE(HasLogStartingWith("网络错误：不支持的控制标记：3"));
    // One of the cases is a reconnect answer that arrives while no reconnect is running, so this
    // line appears once in the whole test.
    EXPECT_EQ(CountLogs("非重连状态下收到重连回应包！"), 1);
    EXPECT_TRUE(errors.empty());
}

TEST_F(NetComponentTest, NothingBehindAFrameThatEndsTheConnectionIsDelivered) {
    // Connected without a login on purpose: a session would reconnect and have the notifications
    // resent, and an empty list at the end would then prove nothing.
    ASSERT_TRUE(ConnectNow());
    // A frame of the unused mark, then a burst of several reads, all waiting
    // in the socket for one run (the I/O thread is held meanwhile).
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    asio::post(NetIoService::Context(), [released] { released.wait(); });
    server->SendMalformed(MalformedFrame::Mark3);
    // This request is sent after the bad frame, so the 10000 notifications it asks for lie behind
    // that frame in the stream.
    Request("NtfReq", "10000 0");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const bool ended = RunUntil([&] { return !errors.empty(); });
    release.set_value();
    ASSERT_TRUE(ended);
    EXPECT_EQ(errors[0], "与服务器断开连接");
    RunFor(0.05);
    EXPECT_TRUE(notifications.empty()) << notifications.size() << " notifications behind the frame";
}

TEST_F(NetComponentTest, AFrameWhoseRestNeverComesEndsTheConnectionAfterItsTimeOut) {
    Login();  // connected with a time-out of 3000 ms
    server->SendMalformed(MalformedFrame::Unfinished);
    // Real time has to pass first, so that the beginning of the frame is read and its time-out
    // starts before the clock is moved. The steps of 2.9 s and 0.2 s then lie on either side of
    // the 3000 ms.
    RunFor(0.1);
    Advance(2.9);
    EXPECT_FALSE(HasLogStartingWith("the rest of a frame did not come within 3000 ms"));
    Advance(0.2);
    EXPECT_TRUE(HasLogStartingWith("the rest of a frame did not come within 3000 ms (10 bytes of it received)"));
    EXPECT_TRUE(HasLogStartingWith("网络错误：the rest of a frame"));
    ASSERT_TRUE(RunUntil([&] { return CountLogs("重连成功") == 1; }));
    Echo("after the stall");
    ASSERT_TRUE(RunUntil([&] { return answers.size() == 1; }));
    EXPECT_TRUE(errors.empty());
}

TEST_F(NetComponentTest, AcknowledgementsOwedWhenTheScriptsDisconnectLeaveFirst) {
    bool disconnectInHandler = false;
    net_->RecvNtfEvent.Subscribe([&](std::string_view, NetComponent::Payload) {
        // In the second round the connection is closed from inside the dispatch, while the third
        // notification is still being handled and its acknowledgement is owed with the others.
        if (disconnectInHandler && notifications.size() == 3) net_->Disconnect();
    });
    int received = 0;  // protocol messages the client has received
    for (const bool inHandler : {false, true}) {
        SCOPED_TRACE(inHandler ? "in the third notification's handler" : "after the Run");
        notifications.clear();
        Login();
        disconnectInHandler = inHandler;
        Request("NtfReq", "3 0");
        // Received in the last Run: acknowledgements are owed, none sent yet.
        ASSERT_TRUE(RunUntil([&] { return notifications.size() == 3; }));
        if (!inHandler) net_->Disconnect();
        EXPECT_FALSE(net_->IsConnected());
        // The login's answer, the request's and three notifications.
        received += 5;
        // The server's count runs on over both rounds, so the totals to wait for are 5 and then
        // 10. Acknowledgements lost in the disconnect would leave the count short.
        ASSERT_TRUE(RunUntil([&] { return server->Stats().acksReceived == received; }));
        EXPECT_TRUE(errors.empty());
    }
}

// With no session to resume, a stream that cannot be cut ends in the same error as a dropped
// connection.
TEST_F(NetComponentTest, MalformedStreamWithoutSessionEndsItAsNetworkError) {
    ASSERT_TRUE(ConnectNow());
    server->SendMalformed(MalformedFrame::ZeroLength);
    ASSERT_TRUE(RunUntil([&] { return !errors.empty(); }));
    EXPECT_EQ(errors, (std::vector<std::string>{"与服务器断开连接"}));
}

}  // namespace
}  // namespace tideshell
