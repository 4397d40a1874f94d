#include <gtest/gtest.h>

#include "net/NetMessageCache.h"

namespace tideshell {
namespace {

using Frames = std::vector<std::vector<std::uint8_t>>;

// A cache after `sent` frames (frame n holds the byte n) and `acked` acknowledgements.
NetMessageCache CacheWith(int sent, int acked) {
    NetMessageCache cache;
    for (int n = 1; n <= sent; ++n) cache.AddMessageToQueue({static_cast<std::uint8_t>(n)});
    for (int n = 0; n < acked; ++n) cache.PopMessageQueue();
    return cache;
}

TEST(NetMessageCache, AdaptRemote) {
    struct Case {
        int sent, acked, remoteRecvId;
        bool matched;
        Frames resent;
        int queueAfter;
    };
    const std::vector<Case> cases = {
        {5, 2, 4, true, {{5}}, 1},               // one frame lacking: the newest
        {5, 2, 5, true, {}, 0},                  // server has everything: queue emptied
        {5, 2, 2, true, {{3}, {4}, {5}}, 3},     // lacks exactly what is cached
        {5, 2, 1, false, {}, 3},                 // lacks a frame no longer cached
        {5, 2, 6, false, {}, 3},                 // claims more than was sent
        {5, 2, -2147483647 - 1, false, {}, 3},   // absurd claim from the wire
        {0, 0, 0, true, {}, 0},
    };
    for (const auto& c : cases) {
        NetMessageCache cache = CacheWith(c.sent, c.acked);
        Frames resent;
        EXPECT_EQ(cache.AdaptRemote(c.remoteRecvId, resent), c.matched) << c.remoteRecvId;
        EXPECT_EQ(resent, c.resent) << c.remoteRecvId;
        EXPECT_EQ(cache.MessageQueueCount(), c.queueAfter) << c.remoteRecvId;
        EXPECT_EQ(cache.SendId(), c.sent);
    }
}

TEST(NetMessageCache, CountsPopAndClear) {
    NetMessageCache cache;
    EXPECT_FALSE(cache.PopMessageQueue());
    EXPECT_EQ(cache.SendId(), 0);
    cache.AddMessageToQueue({1});
    cache.AddReceiveCount();
    cache.AddReceiveCount();
    EXPECT_TRUE(cache.PopMessageQueue());
    EXPECT_FALSE(cache.PopMessageQueue());
    EXPECT_EQ(cache.SendId(), 1);
    EXPECT_EQ(cache.GetReceiveId(), 2);
    cache.AddMessageToQueue({2});
    cache.Clear();
    EXPECT_EQ(cache.SendId(), 0);
    EXPECT_EQ(cache.GetReceiveId(), 0);
    EXPECT_EQ(cache.MessageQueueCount(), 0);
}

}  // namespace
}  // namespace tideshell
