/*
 * Numbers sent frames by counting them and drops cached ones only from the front, so the newest
 * cached frame is always number sendId_.
 */
#include "net/NetMessageCache.h"

namespace tideshell {

void NetMessageCache::Clear() {
    messageQueue_.clear();
    receiveId_ = 0;
    sendId_ = 0;
}

void NetMessageCache::AddMessageToQueue(std::vector<std::uint8_t> message) {
    ++sendId_;
    messageQueue_.push_back(std::move(message));
}

bool NetMessageCache::PopMessageQueue() {
    if (messageQueue_.empty()) return false;
    messageQueue_.pop_front();
    return true;
}

bool NetMessageCache::AdaptRemote(std::int32_t remoteRecvId, std::vector<std::vector<std::uint8_t>>& messageList) {
    if (sendId_ < remoteRecvId) return false;
    // 64-bit: a negative claim from the wire must not overflow the difference.
    const std::int64_t missing = static_cast<std::int64_t>(sendId_) - remoteRecvId;
    // With sendId_ 10 and frames 7 to 10 cached, a peer holding 8 lacks two: 7 and 8 are dropped,
    // 9 and 10 copied. A peer holding 5 lacks five and is refused.
    if (static_cast<std::int64_t>(messageQueue_.size()) < missing) return false;
    while (static_cast<std::int64_t>(messageQueue_.size()) > missing) messageQueue_.pop_front();
    messageList.insert(messageList.end(), messageQueue_.begin(), messageQueue_.end());
    return true;
}

}  // namespace tideshell
