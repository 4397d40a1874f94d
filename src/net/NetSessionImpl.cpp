#include "net/NetSessionImpl.h"

#include <arpa/inet.h>
#include <asio/ip/address_v4.hpp>
#include <asio/post.hpp>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <system_error>

#include "engine/Clock.h"
#include "engine/Console.h"
#include "engine/Log.h"
#include "net/NetFrame.h"
#include "net/NetIoService.h"
#include "tasks/TimerCore.h"

namespace tideshell {

namespace {

constexpr int kCloseLingerSeconds = 5;
// How long the main thread may go without a run before the I/O thread takes
// the received bytes again: shorter than any frame a player would notice,
// longer than a frame's work, so a running frame loop keeps the reading.
constexpr auto kMainThreadPause = std::chrono::milliseconds(20);
// Reads of one Run, each of at least NetData::kReadRoom bytes: enough for a
// burst of a hundred kilobytes or more, and a stream that keeps coming cannot
// hold the run.
constexpr int kReadsPerRun = 16;
// Frames cut per pass of Run: after each pass the run looks whether a
// handler dropped or replaced the connection.
constexpr int kFramesPerPass = 64;

// Standard output, as the socket's own diagnostics, through the terminal's
// one owner; any thread.
void PrintLine(const std::string& line) { engine::Console::WriteLine(engine::Console::Stream::Out, line); }

}  // namespace

NetSessionImpl::~NetSessionImpl() { _disconnect(); }

void NetSessionImpl::Connect(const std::string& ip, int port, int timeoutInMillionSeconds,
                             ConnectCallback notifyCallback) {
    _connectWithTimeout(ip, port, timeoutInMillionSeconds, std::move(notifyCallback));
}

void NetSessionImpl::_connectWithTimeout(const std::string& ip, int port, int timeoutInMillionSeconds,
                                         ConnectCallback notifyCallback) {
    _disconnect();
    // Both checks raise before anything is stored: a bad address never
    // reaches the callback.
    const asio::ip::address_v4 address = asio::ip::make_address_v4(ip);
    if (port < 0 || port > 65535) throw std::out_of_range("port " + std::to_string(port) + " is out of range");
    connectNotifyCallback_ = std::move(notifyCallback);

    auto data = std::make_shared<NetData>(NetIoService::Context());
    // Non-blocking: direct writes from the main thread must never block it.
    data->socketHandle = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (data->socketHandle < 0) throw std::system_error(errno, std::system_category(), "socket");
    const int on = 1;
    if (::setsockopt(data->socketHandle, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0)
        throw std::system_error(errno, std::system_category(), "TCP_NODELAY");
    sockaddr_in endpoint{};
    endpoint.sin_family = AF_INET;
    endpoint.sin_port = htons(static_cast<std::uint16_t>(port));
    endpoint.sin_addr.s_addr = htonl(address.to_uint());
    data->state = NetConnectState::Connecting;
    data->timeoutMilliseconds = timeoutInMillionSeconds;
    netData_ = data;
    std::error_code started;
    if (::connect(data->socketHandle, reinterpret_cast<const sockaddr*>(&endpoint), sizeof endpoint) != 0 &&
        errno != EINPROGRESS) {
        started.assign(errno, std::system_category());
    }
    // The result, even one known already, is the I/O thread's to report.
    asio::post(NetIoService::Context(), [data, started] {
        if (started) {
            _beginConnectCallback(data, started);
            return;
        }
        data->awaitingWritable = true;
        _watch(data);
    });
    // Not yet established as far as the main thread knows, even when the I/O
    // thread has already seen the connect finish: the time-out is judged by
    // what Run has seen.
    if (timeoutInMillionSeconds > 0) _checkConnectWithTimeout(data, timeoutInMillionSeconds);
}

void NetSessionImpl::_checkConnectWithTimeout(const std::weak_ptr<NetData>& data, int timeoutInMillionSeconds) {
    // The timer resumes on the main thread, the only writer of `state`.
    TimerCore::ScheduleOnce(static_cast<float>(timeoutInMillionSeconds) / 1000.0f, [data] {
        const auto attempt = data.lock();
        if (attempt && attempt->state == NetConnectState::Connecting) attempt->isConnectError = true;
    });
}

void NetSessionImpl::_watch(const std::shared_ptr<NetData>& data) {
    if (data->socketClosed || !data->awaitingWritable) return;
    epoll_event event{};
    event.events = EPOLLOUT | EPOLLONESHOT;
    const int set = data->poller.native_handle();
    if (::epoll_ctl(set, EPOLL_CTL_MOD, data->socketHandle, &event) != 0 &&
        (errno != ENOENT || ::epoll_ctl(set, EPOLL_CTL_ADD, data->socketHandle, &event) != 0)) {
        const std::string reason = std::system_category().message(errno);
        PrintLine("net receive error2: " + reason);
        data->MarkDisconnected("Socket接收数据异常2：" + reason);
        return;
    }
    if (data->pollerWaiting) return;
    data->pollerWaiting = true;
    data->poller.async_wait(asio::posix::stream_descriptor::wait_read,
                            [data](const std::error_code& error) { _onReady(data, error); });
}

void NetSessionImpl::_onReady(const std::shared_ptr<NetData>& data, const std::error_code& error) {
    data->pollerWaiting = false;
    if (error || data->socketClosed) return;
    // The set holds the socket alone; taking its event disarms it until the
    // next _watch.
    epoll_event event{};
    const std::uint32_t ready = ::epoll_wait(data->poller.native_handle(), &event, 1, 0) == 1 ? event.events : 0;
    const std::uint32_t broken = ready & (EPOLLERR | EPOLLHUP);
    const bool wanted = data->awaitingWritable;
    data->awaitingWritable = false;
    if (wanted && (ready & EPOLLOUT || broken)) {
        if (!data->connectDone) {
            int failure = 0;
            socklen_t size = sizeof failure;
            if (::getsockopt(data->socketHandle, SOL_SOCKET, SO_ERROR, &failure, &size) != 0) failure = errno;
            _beginConnectCallback(data, std::error_code(failure, std::system_category()));
        } else {
            _sendQueued(data);
        }
    } else {
        data->awaitingWritable = wanted;
    }
    _watch(data);
}

void NetSessionImpl::_beginConnectCallback(const std::shared_ptr<NetData>& data, const std::error_code& error) {
    data->connectDone = true;
    if (!data->isCurrent || data->isConnectError || data->isEstablished) return;
    if (error) {
        PrintLine("net connect error: " + error.message());
        data->isConnectError = true;
        return;
    }
    data->isEstablished = true;
    _awaitMainThreadPause(data, data->MainRuns());
}

void NetSessionImpl::_awaitMainThreadPause(const std::shared_ptr<NetData>& data, std::uint32_t runsSeen) {
    // No wait for readability is ever armed: while runs come, an arrival
    // wakes nobody but the run that polls for it. Only a main thread that
    // has not run since the last look gets its bytes taken here.
    data->receivePauseTimer.expires_after(kMainThreadPause);
    data->receivePauseTimer.async_wait([data, runsSeen](const std::error_code& error) {
        if (error || data->socketClosed || !data->isCurrent || data->isDisconnected) return;
        const std::uint32_t runs = data->MainRuns();
        if (runs == runsSeen && !_drainSocket(data)) return;
        _awaitMainThreadPause(data, runs);
    });
}

bool NetSessionImpl::_drainSocket(const std::shared_ptr<NetData>& data) {
    for (;;) {
        std::error_code failure;
        const NetData::SocketRead read = data->receiveFromSocket(failure);
        if (failure) {
            _endReceive(data, failure);
            return false;
        }
        if (!read.filled) return true;
    }
}

void NetSessionImpl::_endReceive(const std::shared_ptr<NetData>& data, const std::error_code& error) {
    // A failed read, or the peer closing the stream (end of file, zero
    // bytes): the connection cannot be read any more.
    PrintLine("net receive error1: " + error.message());
    data->MarkDisconnected("Socket接收数据异常1：" + error.message());
}

bool NetSessionImpl::Send(std::span<const std::uint8_t> buffer, int index, int length) {
    // No copy of the pointer: nothing here can replace netData_.
    const std::shared_ptr<NetData>& data = netData_;
    if (!data || data->state != NetConnectState::Established) return false;
    if (index < 0 || length < 0 || static_cast<std::size_t>(index) + static_cast<std::size_t>(length) > buffer.size()) {
        throw std::out_of_range("Send range lies outside the buffer");
    }
    const auto bytes = buffer.subspan(static_cast<std::size_t>(index), static_cast<std::size_t>(length));
    if (inRun_) {
        runQueue_.insert(runQueue_.end(), bytes.begin(), bytes.end());
        return true;
    }
    return _flush(data, bytes);
}

namespace {

// One non-blocking write of bytes: the count the kernel took (0 when it
// had no room), or a failure.
std::size_t WriteSome(int socketHandle, std::span<const std::uint8_t> bytes, std::error_code& error) {
    for (;;) {
        const ssize_t sent = ::send(socketHandle, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent >= 0) return static_cast<std::size_t>(sent);
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) error.assign(errno, std::system_category());
        return 0;
    }
}

}  // namespace

bool NetSessionImpl::_flush(const std::shared_ptr<NetData>& data, std::span<const std::uint8_t> more) {
    try {
        std::lock_guard lock(data->sendLock_);
        if (data->isSending) {
            data->sendQueue.insert(data->sendQueue.end(), more.begin(), more.end());
            return true;
        }
        // First a direct non-blocking write from this thread: the usual small
        // frame leaves at once with no hop to the I/O thread, and with nothing
        // queued before it, straight from the caller's buffer. What the kernel
        // does not take is queued, and the I/O thread sends it as room comes.
        const bool fromQueue = !data->sendQueue.empty();
        if (fromQueue) data->sendQueue.insert(data->sendQueue.end(), more.begin(), more.end());
        const std::span<const std::uint8_t> pending = fromQueue ? std::span<const std::uint8_t>(data->sendQueue) : more;
        if (pending.empty()) return true;
        std::error_code error;
        const std::size_t sent = WriteSome(data->socketHandle, pending, error);
        if (error) throw std::system_error(error);
        if (fromQueue) {
            data->sendQueue.erase(data->sendQueue.begin(), data->sendQueue.begin() + static_cast<std::ptrdiff_t>(sent));
        } else {
            data->sendQueue.assign(pending.begin() + static_cast<std::ptrdiff_t>(sent), pending.end());
        }
        if (!data->sendQueue.empty()) {
            data->isSending = true;
            asio::post(NetIoService::Context(), [data] { _sendQueued(data); });
        }
    } catch (const std::exception& e) {
        data->MarkDisconnected(std::string("SOCKET发送数据异常：") + e.what());
        engine::Log::Error(std::string("异步发送数据失败：网络可能已断开，套接字无效了。\n") + e.what());
        return false;
    }
    return true;
}

void NetSessionImpl::_sendQueued(const std::shared_ptr<NetData>& data) {
    if (data->socketClosed) return;
    std::error_code error;
    {
        std::lock_guard lock(data->sendLock_);
        // A dropped connection sends on only to let its queue leave before
        // the close.
        while (!data->sendQueue.empty() && (data->isCurrent || data->closeAfterSend)) {
            const std::size_t sent = WriteSome(data->socketHandle, data->sendQueue, error);
            if (error || sent == 0) break;
            data->sendQueue.erase(data->sendQueue.begin(), data->sendQueue.begin() + static_cast<std::ptrdiff_t>(sent));
        }
        if (!error && !data->sendQueue.empty() && (data->isCurrent || data->closeAfterSend)) {
            // No room: the rest goes once the socket can take more.
            data->awaitingWritable = true;
            _watch(data);
            return;
        }
        data->isSending = false;
    }
    if (error) data->MarkDisconnected("SOCKET[异步]发送数据异常：" + error.message());
    if (data->closeAfterSend) _closeSocket(data, true);
}

void NetSessionImpl::Run() {
    inRun_ = true;
    try {
        _run();
    } catch (...) {
        _flushRunSends();
        throw;
    }
    _flushRunSends();
}

void NetSessionImpl::_flushRunSends() {
    inRun_ = false;
    _sendRunQueue();
}

void NetSessionImpl::_sendRunQueue() {
    if (runQueue_.empty()) return;
    _flush(netData_, runQueue_);
    runQueue_.clear();
}

void NetSessionImpl::_queueRunSends() {
    if (runQueue_.empty()) return;
    std::lock_guard lock(netData_->sendLock_);
    netData_->sendQueue.insert(netData_->sendQueue.end(), runQueue_.begin(), runQueue_.end());
    runQueue_.clear();
}

bool NetSessionImpl::_readSocket(const std::shared_ptr<NetData>& data) {
    if (data->state != NetConnectState::Established || data->isDisconnected.load(std::memory_order_acquire)) return false;
    std::error_code failure;
    const NetData::SocketRead read = data->receiveFromSocket(failure);
    if (failure) _endReceive(data, failure);
    return read.filled;
}

void NetSessionImpl::_run() {
    if (!netData_) return;
    // What the socket holds now is taken by this run itself rather than
    // when the I/O thread next wakes, which on a virtual machine can be
    // tens of microseconds after the bytes came. While runs keep coming,
    // the I/O thread leaves the reading to them.
    netData_->NoteMainRun();
    bool filled = _readSocket(netData_);
    {
        // The usual poll between arrivals finds nothing to do; it returns
        // before taking a reference on the connection.
        NetData& current = *netData_;
        if (current.state == NetConnectState::Established && !current.HasUnseenBytes() &&
            current.WaitingFrameCount() == 0 && !current.isDisconnected.load(std::memory_order_acquire) &&
            !(current.AwaitsRestOfFrame() && _frameStalled(current))) {
            return;
        }
    }
    // Held for the whole run: the handlers below may replace or drop netData_.
    const std::shared_ptr<NetData> data = netData_;
    if (data->isConnectError) {
        _drop(data, false);
        netData_.reset();
        auto callback = std::move(connectNotifyCallback_);
        connectNotifyCallback_ = nullptr;
        if (callback) callback(false);
        return;
    }
    if (data->state == NetConnectState::Established) {
        // Each read's frames are dispatched before the next read, so the
        // buffer holds one read and a frame's start, not a whole burst. What
        // the handlers sent for them (their acknowledgements) leaves before
        // the next read: the server takes it while this run goes on, rather
        // than all at the end. At most kReadsPerRun reads: a stream that
        // keeps coming must not keep the run, and with it the frame, from
        // ending.
        for (int reads = 1;; ++reads) {
            _dispatchArrived(data);
            // Nothing behind an unreadable frame is dispatched.
            if (netData_ != data || !filled || reads == kReadsPerRun ||
                data->isDisconnected.load(std::memory_order_acquire)) {
                break;
            }
            _sendRunQueue();
            filled = _readSocket(data);
        }
        if (netData_ == data && data->AwaitsRestOfFrame()) _frameStalled(*data);
    } else if (data->state == NetConnectState::Connecting && data->isEstablished) {
        data->isEstablished = false;
        data->state = NetConnectState::Established;
        auto callback = std::move(connectNotifyCallback_);
        connectNotifyCallback_ = nullptr;
        if (callback) callback(true);
    }
    if (data->isDisconnected.load(std::memory_order_acquire) && netData_ == data) {
        _queueRunSends();
        _drop(data, true);
        netData_.reset();
        NetErrorEvent.Raise(data->disconnectMessage);
    }
}

void NetSessionImpl::_dispatchArrived(const std::shared_ptr<NetData>& data) {
    // Cut and dispatched in passes of a bounded number of frames, where
    // they lie in the received bytes: a handler that drops or replaces the
    // connection ends the frames after its pass. Only what had arrived when
    // the dispatch began.
    const std::uint64_t arrivedBy = data->ArrivedByteCount();
    bool more = true;
    while (more) {
        try {
            more = data->splitNetDataToProtocols(kFramesPerPass, arrivedBy);
        } catch (const NetProtocolError& e) {
            engine::Log::Error(e.what());
            data->MarkDisconnected(e.what());
            more = false;
        }
        try {
            data->dispatchProtocols([this](std::span<std::uint8_t> buffer, int index, int length) {
                // Read for every frame: a handler may set another receiver.
                if (receiver_) receiver_->OnRecvData(buffer, index, length);
            });
        } catch (const NetProtocolError& e) {
            // The frames behind an unreadable one are dropped with the connection.
            data->MarkDisconnected(e.what());
            return;
        }
        // A handler that dropped or replaced the connection ends its frames.
        if (netData_ != data) return;
    }
}

bool NetSessionImpl::_frameStalled(NetData& data) {
    const double now = engine::Clock::Current().Seconds();
    const std::uint64_t arrived = data.ArrivedByteCount();
    // Bytes came since the last look (or this is the first look at this
    // frame): the wait starts afresh.
    if (arrived != data.stallArrived) {
        data.stallArrived = arrived;
        data.stallSince = now;
        return false;
    }
    if (data.timeoutMilliseconds <= 0 || (now - data.stallSince) * 1000.0 <= data.timeoutMilliseconds) return false;
    const std::string message = "the rest of a frame did not come within " +
                                std::to_string(data.timeoutMilliseconds) + " ms (" +
                                std::to_string(data.BufferedByteCount()) + " bytes of it received)";
    engine::Log::Error(message);
    data.MarkDisconnected(message);
    return true;
}

void NetSessionImpl::Disconnect() { _disconnect(); }

void NetSessionImpl::_disconnect() {
    connectNotifyCallback_ = nullptr;
    if (!netData_) return;
    _queueRunSends();
    const auto data = std::move(netData_);
    netData_.reset();
    _drop(data, data->state == NetConnectState::Established);
}

void NetSessionImpl::_drop(const std::shared_ptr<NetData>& data, bool graceful) {
    data->isCurrent = false;
    // The socket is closed on the I/O thread, where its completions run. An
    // established connection first lets its queued bytes leave, for at most
    // kCloseLingerSeconds, without blocking that thread; a plain close then
    // lets the kernel go on sending what it already holds.
    asio::post(NetIoService::Context(), [data, graceful] {
        if (graceful) {
            bool start = false;
            {
                std::lock_guard lock(data->sendLock_);
                if (!data->isSending && !data->sendQueue.empty()) data->isSending = start = true;
                data->closeAfterSend = data->isSending;
            }
            if (data->closeAfterSend) {
                data->closeTimer.expires_after(std::chrono::seconds(kCloseLingerSeconds));
                data->closeTimer.async_wait([data](const std::error_code& error) {
                    if (!error) _closeSocket(data, true);
                });
                if (start) _sendQueued(data);
                return;
            }
        }
        _closeSocket(data, graceful);
    });
}

void NetSessionImpl::_closeSocket(const std::shared_ptr<NetData>& data, bool graceful) {
    if (data->socketClosed) return;
    data->socketClosed = true;
    data->closeTimer.cancel();
    data->receivePauseTimer.cancel();
    const std::error_code error = data->CloseSocket();
    if (error && graceful) engine::Log::Warning("socket close error: " + error.message());
}

}  // namespace tideshell
