// Many requests and notifications through many forced drops: nothing lost,
// nothing doubled, notifications in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "NetTestRig.h"

namespace tideshell {
namespace {

using NetSoakTest = NetTestRig;

TEST_F(NetSoakTest, EveryRequestAndNotificationExactlyOnceThroughHundredDrops) {
    constexpr int kRequests = 10000;
    constexpr int kNotifications = 2000;
    constexpr int kDrops = 100;
    constexpr int kInFlight = 64;
    Login();
    Request("NtfReq", std::to_string(kNotifications) + " 1");

    // Drop points: random answered-request counts, in order.
    std::mt19937 random(20261223);
    std::vector<int> dropAt(kDrops);
    for (auto& at : dropAt) at = std::uniform_int_distribution<int>(1, kRequests - 1)(random);
    std::sort(dropAt.begin(), dropAt.end());

    std::vector<int> answerCounts(kRequests, 0);
    int answered = 0, sent = 0, drops = 0;
    bool wrongPayload = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (std::chrono::steady_clock::now() < deadline) {
        while (sent < kRequests && sent - answered < kInFlight) {
            const int id = sent++;
            const std::string text = std::to_string(id);
            Request("EchoReq", text, [&, id, text](std::optional<NetComponent::Payload> answer) {
                ++answerCounts[static_cast<std::size_t>(id)];
                ++answered;
                if (!answer || std::string(answer->begin(), answer->end()) != text) wrongPayload = true;
            });
        }
        Frame();
        // Only a resumed connection is dropped: answers still buffered from a
        // dropped one can pass the next point before the client notices.
        if (drops < kDrops && answered >= dropAt[static_cast<std::size_t>(drops)] && !net_->IsReconnecting() &&
            server->ConnectedSessionCount() == 1) {
            server->DropConnections();
            ++drops;
        }
        if (answered == kRequests && notifications.size() >= kNotifications && drops == kDrops) break;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    // Late duplicates would show up here.
    RunFor(0.2);

    EXPECT_EQ(drops, kDrops);
    EXPECT_FALSE(wrongPayload);
    EXPECT_EQ(std::count(answerCounts.begin(), answerCounts.end(), 1), kRequests);
    ASSERT_EQ(notifications.size(), static_cast<std::size_t>(kNotifications));
    for (int n = 0; n < kNotifications; ++n) {
        ASSERT_EQ(notifications[static_cast<std::size_t>(n)].second, std::to_string(n + 1)) << n;
    }
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(net_->IsAllReqResponsed());
    const auto stats = server->Stats();
    EXPECT_EQ(stats.connectionsDropped, kDrops);
    EXPECT_EQ(stats.reconnectsAccepted, kDrops);
}

}  // namespace
}  // namespace tideshell
