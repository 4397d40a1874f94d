#include "net/NetData.h"

#include <asio/error.hpp>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <system_error>

#include "net/NetFrame.h"

namespace tideshell {

namespace {

std::string HexDump(const std::uint8_t* bytes, int count) {
    std::string text;
    text.reserve(static_cast<std::size_t>(count) * 3);
    char digits[4];
    for (int n = 0; n < count; ++n) {
        std::snprintf(digits, sizeof digits, "%02X ", bytes[n]);
        text += digits;
    }
    return text;
}

}  // namespace

namespace {

int NewEpollSet() {
    const int handle = ::epoll_create1(EPOLL_CLOEXEC);
    if (handle < 0) throw std::system_error(errno, std::system_category(), "epoll_create1");
    return handle;
}

}  // namespace

NetData::NetData(asio::io_context& context)
    : poller(context, NewEpollSet()),
      closeTimer(context),
      receivePauseTimer(context),
      netDataBuffer_(kReceiveBufferSize) {}

NetData::~NetData() {
    if (socketHandle >= 0) ::close(socketHandle);
}

std::error_code NetData::CloseSocket() {
    {
        std::lock_guard lock(netDataLock_);
        receiveEnded_ = true;
    }
    std::error_code error;
    // Cancels a pending wait; its handler sees the cancellation.
    poller.close(error);
    error.clear();
    if (socketHandle >= 0 && ::close(socketHandle) != 0) error.assign(errno, std::system_category());
    socketHandle = -1;
    return error;
}

void NetData::acceptNetData(const std::uint8_t* buffer, int length) {
    if (length <= 0) return;
    {
        std::lock_guard lock(netDataLock_);
        const auto tail = tailRoomLocked(static_cast<std::size_t>(length));
        std::memcpy(tail.data(), buffer, static_cast<std::size_t>(length));
        netDataBufferLength_ += length;
    }
    bytesArrived_.fetch_add(static_cast<std::uint64_t>(length), std::memory_order_release);
}

NetData::SocketRead NetData::receiveFromSocket(std::error_code& error) {
    SocketRead read;
    {
        std::lock_guard lock(netDataLock_);
        if (receiveEnded_) return read;
        // The lock keeps the two threads' reads apart, so the stream is
        // appended in the order it was read.
        const auto tail = tailRoomLocked(kReadRoom);
        ssize_t got;
        do {
            got = ::recv(socketHandle, tail.data(), tail.size(), MSG_DONTWAIT);
        } while (got < 0 && errno == EINTR);
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return read;
        if (got <= 0) {
            if (got < 0)
                error.assign(errno, std::system_category());
            else
                error = asio::error::eof;
            receiveEnded_ = true;
            return read;
        }
        read.bytes = static_cast<std::size_t>(got);
        read.filled = read.bytes == tail.size();
        netDataBufferLength_ += static_cast<std::int32_t>(got);
    }
    // Counted only once the lock is free again: the other thread, polling
    // the count, would otherwise find the lock still held and sleep on it,
    // costing a futex wake-up per arrival.
    bytesArrived_.fetch_add(static_cast<std::uint64_t>(read.bytes), std::memory_order_release);
    return read;
}

std::span<std::uint8_t> NetData::tailRoomLocked(std::size_t wanted) {
    // Acquire: the dispatch that unpinned the frames is done with their bytes.
    const bool pinned = framesPinned_.load(std::memory_order_acquire);
    const auto length = static_cast<std::size_t>(netDataBufferLength_);
    if (!pinned && netDataBufferStart_ > 0 &&
        (netDataBuffer_.size() - length < wanted || netDataBufferLength_ == netDataBufferStart_)) {
        netDataBufferLength_ -= netDataBufferStart_;
        std::memmove(netDataBuffer_.data(), netDataBuffer_.data() + netDataBufferStart_,
                     static_cast<std::size_t>(netDataBufferLength_));
        netDataBufferStart_ = 0;
    }
    const auto kept = static_cast<std::size_t>(netDataBufferLength_);
    if (netDataBuffer_.size() - kept < wanted) {
        std::size_t size = netDataBuffer_.size();
        while (size - kept < wanted) size *= 2;
        // The uncut bytes keep their offsets, so frames cut before stay
        // where their dispatch looks for them.
        std::vector<std::uint8_t> grown(size);
        const auto start = static_cast<std::size_t>(netDataBufferStart_);
        std::memcpy(grown.data() + start, netDataBuffer_.data() + start, kept - start);
        netDataBuffer_.swap(grown);
        if (pinned) retired_.push_back(std::move(grown));
    }
    return std::span<std::uint8_t>(netDataBuffer_.data() + kept, netDataBuffer_.size() - kept);
}

void NetData::shrinkLocked(std::vector<std::vector<std::uint8_t>>& released) {
    const auto uncut = static_cast<std::size_t>(netDataBufferLength_ - netDataBufferStart_);
    if (netDataBuffer_.size() <= kKeptBufferSize || uncut > kReceiveBufferSize) return;
    std::vector<std::uint8_t> usual(kReceiveBufferSize);
    if (uncut > 0) std::memcpy(usual.data(), netDataBuffer_.data() + netDataBufferStart_, uncut);
    released.push_back(std::move(netDataBuffer_));
    netDataBuffer_ = std::move(usual);
    netDataBufferLength_ = static_cast<std::int32_t>(uncut);
    netDataBufferStart_ = 0;
}

bool NetData::splitNetDataToProtocols(int maxFrames, std::uint64_t arrivedBy) {
    if (cacheProtocolValidLength > 0) return true;
    const std::uint64_t arrived = bytesArrived_.load(std::memory_order_acquire);
    if (arrived == bytesSeen_) return false;
    std::optional<NetProtocolError> failure;
    bool bounded = false;
    bool later = false;  // the next complete frame arrived after arrivedBy
    std::vector<std::vector<std::uint8_t>> released;  // freed once the lock is let go
    {
        std::lock_guard lock(netDataLock_);
        // No frame is pinned now: the buffers grown out of during the last
        // dispatch go, and a buffer a very large frame grew goes back to its
        // usual size.
        released.swap(retired_);
        shrinkLocked(released);
        if (netDataBufferStart_ == netDataBufferLength_) netDataBufferStart_ = netDataBufferLength_ = 0;
        int offset = netDataBufferStart_;
        int frames = 0;
        while (netDataBufferLength_ - offset >= NetFrame::kLengthFieldSize) {
            if (frames == maxFrames) {
                bounded = true;
                break;
            }
            const int buffered = netDataBufferLength_ - offset;
            const std::uint8_t* at = netDataBuffer_.data() + offset;
            const std::int32_t length = NetFrame::ReadInt32(at);
            if (length == 0) {
                failure.emplace("len==0 ms.Length=" + std::to_string(buffered) +
                                " content=" + HexDump(at, std::min(buffered, 100)));
                break;
            }
            if (length < NetFrame::kHeaderSize || length > NetFrame::kMaxFrameLength) {
                failure.emplace("invalid frame length " + std::to_string(length) +
                                " ms.Length=" + std::to_string(buffered));
                break;
            }
            if (length > buffered) break;
            if (bytesCut_ + static_cast<std::uint64_t>(length) > arrivedBy) {
                later = true;
                break;
            }
            offset += length;
            bytesCut_ += static_cast<std::uint64_t>(length);
            ++frames;
        }
        if (frames > 0) {
            // The frames stay where they are until dispatched; appends
            // leave their bytes alone meanwhile.
            framesPinned_.store(true, std::memory_order_relaxed);
            cutBase_ = netDataBuffer_.data();
            cutFrom_ = netDataBufferStart_;
            cacheProtocolValidLength = frames;
            shrinkDue_ = netDataBuffer_.size() > kKeptBufferSize;
            netDataBufferStart_ = offset;
        }
        // Everything appended so far is visible under the lock. A pass that
        // stopped at a bound leaves frames to cut, so it counts no bytes as
        // seen; bytes appended but not yet counted bring one more pass later.
        if (!bounded && !later) bytesSeen_ = bytesArrived_.load(std::memory_order_relaxed);
    }
    if (failure) throw *failure;
    return bounded;
}

void NetData::endDispatch() {
    // Release: an append that sees the frames unpinned sees this dispatch's
    // writes to their bytes done.
    framesPinned_.store(false, std::memory_order_release);
    if (!shrinkDue_) return;
    // A very large frame is through: its buffer goes now rather than wait
    // for the next pass.
    shrinkDue_ = false;
    std::vector<std::vector<std::uint8_t>> released;
    std::lock_guard lock(netDataLock_);
    released.swap(retired_);
    shrinkLocked(released);
}

bool NetData::MarkDisconnected(std::string message) {
    if (disconnectClaimed_.exchange(true)) return false;
    disconnectMessage = std::move(message);
    isDisconnected.store(true, std::memory_order_release);
    return true;
}

std::size_t NetData::ReceiveBufferCapacity() {
    std::lock_guard lock(netDataLock_);
    return netDataBuffer_.size();
}

int NetData::BufferedByteCount() {
    std::lock_guard lock(netDataLock_);
    return netDataBufferLength_ - netDataBufferStart_;
}

}  // namespace tideshell
