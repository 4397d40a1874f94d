#pragma once
// The resend cache: protocol frames sent and not yet acknowledged, and the
// counts of frames sent and protocol messages received in this session, so a
// broken connection can be resumed without loss in either direction.
// Main thread only. Shared with the reference server, which keeps one per
// session for its own direction.
#include <cstdint>
#include <deque>
#include <vector>

namespace tideshell {

class NetMessageCache {
public:
    std::int32_t SendId() const { return sendId_; }
    int MessageQueueCount() const { return static_cast<int>(messageQueue_.size()); }

    void Clear();
    // One protocol frame sent: counted and kept until acknowledged.
    void AddMessageToQueue(std::vector<std::uint8_t> message);
    // One acknowledgement: drops the oldest frame; false when none is cached.
    bool PopMessageQueue();
    void AddReceiveCount() { ++receiveId_; }
    std::int32_t GetReceiveId() const { return receiveId_; }

    // The peer holds remoteRecvId of our frames: appends those it lacks to
    // messageList, oldest first, keeping only them cached. False (and no
    // change) when the peer claims more than was sent or the frames it lacks
    // are no longer cached.
    bool AdaptRemote(std::int32_t remoteRecvId, std::vector<std::vector<std::uint8_t>>& messageList);

private:
    std::deque<std::vector<std::uint8_t>> messageQueue_;
    std::int32_t receiveId_ = 0;
    std::int32_t sendId_ = 0;
};

}  // namespace tideshell
