#include "net/NetSessionImpl.h"

#include <asio/connect.hpp>
#include <asio/post.hpp>
#include <asio/write.hpp>
#include <algorithm>
#include <span>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

#include "engine/Clock.h"
#include "engine/Console.h"
#include "engine/Log.h"
#include "net/NetFrame.h"
#include "net/NetIoService.h"
#include "tasks/TimerCore.h"

namespace tideshell {

namespace {

constexpr int kCloseLingerSeconds = 5;
// Frames cut per pass of Run; their buffers are recycled from pass to pass.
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
    const asio::ip::tcp::endpoint endpoint(address, static_cast<unsigned short>(port));

    auto data = std::make_shared<NetData>(NetIoService::Context());
    data->socket.open(asio::ip::tcp::v4());
    data->socket.set_option(asio::ip::tcp::no_delay(true));
    // Direct writes from the main thread must never block it.
    data->socket.non_blocking(true);
    data->state = NetConnectState::Connecting;
    data->timeoutMilliseconds = timeoutInMillionSeconds;
    netData_ = data;
    data->socket.async_connect(endpoint, [data](const std::error_code& error) { _beginConnectCallback(data, error); });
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

void NetSessionImpl::_beginConnectCallback(const std::shared_ptr<NetData>& data, const std::error_code& error) {
    if (!data->isCurrent || data->isConnectError || data->isEstablished) return;
    if (error) {
        PrintLine("net connect error: " + error.message());
        data->isConnectError = true;
        return;
    }
    // The connect left the socket registered for writability, which would
    // wake this thread each time the peer acknowledges bytes we sent.
    // Registered afresh, it waits for readability only, until a send has to
    // wait for room.
    std::error_code failure;
    const auto handle = data->socket.release(failure);
    if (!failure) {
        data->socket.assign(asio::ip::tcp::v4(), handle, failure);
        // Not taken back: the descriptor is ours alone to close.
        if (failure) ::close(handle);
    }
    if (!failure) data->socket.non_blocking(true, failure);
    if (failure) {
        PrintLine("net connect error: " + failure.message());
        data->isConnectError = true;
        return;
    }
    data->isEstablished = true;
    _beginReceive(data);
}

void NetSessionImpl::_beginReceive(const std::shared_ptr<NetData>& data) {
    if (!data->isCurrent) return;
    try {
        // Only readiness is awaited; the read itself is receiveFromSocket's,
        // under the buffer's lock, as the main thread's read in Run is.
        // Bytes that came before the wait was queued are not missed: queuing
        // it re-arms the descriptor, which then reports them.
        data->socket.async_wait(asio::socket_base::wait_read,
                                [data](const std::error_code& error) { _beginReceiveCallback(data, error); });
    } catch (const std::exception& e) {
        PrintLine(std::string("net receive error2: ") + e.what());
        data->MarkDisconnected(std::string("Socket接收数据异常2：") + e.what());
    }
}

void NetSessionImpl::_beginReceiveCallback(const std::shared_ptr<NetData>& data, const std::error_code& error) {
    if (!data->isCurrent || data->isDisconnected) return;
    if (error) {
        _endReceive(data, error);
        return;
    }
    // Until the socket is empty: readiness is signalled once per arrival.
    for (;;) {
        std::error_code failure;
        const std::size_t got = data->receiveFromSocket(failure);
        if (failure) {
            _endReceive(data, failure);
            return;
        }
        if (got < data->recvBuffer.size() + data->recvSpill.size()) break;
    }
    _beginReceive(data);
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
        // does not take is queued and goes out through one asynchronous send.
        const bool fromQueue = !data->sendQueue.empty();
        if (fromQueue) data->sendQueue.insert(data->sendQueue.end(), more.begin(), more.end());
        const std::span<const std::uint8_t> pending = fromQueue ? std::span<const std::uint8_t>(data->sendQueue) : more;
        if (pending.empty()) return true;
        std::error_code error;
        std::size_t sent = data->socket.write_some(asio::buffer(pending.data(), pending.size()), error);
        if (error && error != asio::error::would_block) throw std::system_error(error);
        if (error) sent = 0;
        if (fromQueue) {
            data->sendQueue.erase(data->sendQueue.begin(), data->sendQueue.begin() + static_cast<std::ptrdiff_t>(sent));
        } else {
            data->sendQueue.assign(pending.begin() + static_cast<std::ptrdiff_t>(sent), pending.end());
        }
        if (!data->sendQueue.empty()) {
            data->isSending = true;
            _startSend(data);
        }
    } catch (const std::exception& e) {
        data->MarkDisconnected(std::string("SOCKET发送数据异常：") + e.what());
        engine::Log::Error(std::string("异步发送数据失败：网络可能已断开，套接字无效了。\n") + e.what());
        return false;
    }
    return true;
}

// Called with sendLock_ held and isSending just set. The send may start on
// the main thread while the I/O thread re-arms the receive on the same
// socket: Asio's reactor keeps each operation kind of a descriptor in its own
// queue under a per-descriptor lock, and the socket's state flags are only
// written before the connect starts, so the two never race.
void NetSessionImpl::_startSend(const std::shared_ptr<NetData>& data) {
    data->sendingCopy = data->sendQueue;
    asio::async_write(data->socket, asio::buffer(data->sendingCopy),
                      [data](const std::error_code& error, std::size_t sent) { _onBeginSendCallback(data, error, sent); });
}

void NetSessionImpl::_onBeginSendCallback(const std::shared_ptr<NetData>& data, const std::error_code& error,
                                          std::size_t sent) {
    if (error) {
        data->MarkDisconnected("SOCKET[异步]发送数据异常：" + error.message());
        if (data->closeAfterSend) _closeSocket(data, true);
        return;
    }
    {
        std::lock_guard lock(data->sendLock_);
        data->isSending = false;
        data->sendQueue.erase(data->sendQueue.begin(),
                              data->sendQueue.begin() +
                                  static_cast<std::ptrdiff_t>(std::min(sent, data->sendQueue.size())));
        if ((data->isCurrent || data->closeAfterSend) && !data->sendQueue.empty()) {
            data->isSending = true;
            _startSend(data);
            return;
        }
    }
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

void NetSessionImpl::_run() {
    if (!netData_) return;
    {
        // What the socket holds now is taken by this run itself rather than
        // when the I/O thread next wakes, which on a virtual machine can be
        // tens of microseconds after the bytes came.
        NetData& current = *netData_;
        if (current.state == NetConnectState::Established && !current.isDisconnected.load(std::memory_order_acquire)) {
            std::error_code failure;
            current.receiveFromSocket(failure);
            if (failure) _endReceive(netData_, failure);
        }
    }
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
        // Cut and dispatched in passes of a bounded number of frames: a burst
        // then reuses a few frame buffers that stay in the cache instead of
        // filling one buffer per frame of the whole burst. Only what had
        // arrived when the run began: a stream that keeps coming must not
        // keep the run, and with it the frame, from ending.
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
                    NetRecvDataEvent.Raise(buffer, index, length);
                });
            } catch (const NetProtocolError& e) {
                // The frames behind an unreadable one are dropped with the connection.
                data->MarkDisconnected(e.what());
                break;
            }
            // A handler that dropped or replaced the connection ends its frames.
            if (netData_ != data) break;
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
    asio::post(data->socket.get_executor(), [data, graceful] {
        if (graceful) {
            std::lock_guard lock(data->sendLock_);
            if (!data->isSending && !data->sendQueue.empty()) {
                data->isSending = true;
                _startSend(data);
            }
            if (data->isSending) {
                data->closeAfterSend = true;
                data->closeTimer.expires_after(std::chrono::seconds(kCloseLingerSeconds));
                data->closeTimer.async_wait([data](const std::error_code& error) {
                    if (!error) _closeSocket(data, true);
                });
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
    std::error_code error;
    data->socket.close(error);
    if (error && graceful) engine::Log::Warning("socket close error: " + error.message());
}

}  // namespace tideshell
