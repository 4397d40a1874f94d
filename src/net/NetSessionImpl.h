#pragma once
// The TCP session to the game server on the shared I/O thread (NetIoService).
//
// Threads: every public member runs on the main thread. Socket completions
// run on the I/O thread and only touch their own NetData (flags, the locked
// buffers); Run first takes what the socket holds into the same buffers,
// then turns what they hold into the connect callback, the received frames
// and the error event. At most one send is in flight. The I/O thread reads
// only while the main thread pauses: it looks every 20 ms and takes what the
// socket holds when no run has come since its last look (a stalled frame, a
// long load), so a connection's bytes are still taken off the socket when
// the frame loop stops calling Run. An arrival never wakes it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/INetSession.h"
#include "net/NetData.h"
#include "net/NetEvent.h"

namespace tideshell {

class NetSessionImpl final : public INetSession {
public:
    NetSessionImpl() = default;
    ~NetSessionImpl() override;
    NetSessionImpl(const NetSessionImpl&) = delete;
    NetSessionImpl& operator=(const NetSessionImpl&) = delete;

    void Disconnect() override;
    void Run() override;
    void Connect(const std::string& ip, int port, int timeoutInMillionSeconds,
                 ConnectCallback notifyCallback) override;
    int SubscribeNetErrorEvent(ErrorHandler handler) override { return NetErrorEvent.Subscribe(std::move(handler)); }
    void UnsubscribeNetErrorEvent(int id) override { NetErrorEvent.Unsubscribe(id); }
    bool Send(std::span<const std::uint8_t> buffer, int index, int length) override;
    void SetRecvDataReceiver(RecvDataReceiver* receiver) override { receiver_ = receiver; }

    // The current attempt or connection (tests and diagnostics); may be null.
    const std::shared_ptr<NetData>& CurrentNetData() const { return netData_; }

    NetEvent<const std::string&> NetErrorEvent;

private:
    void _connectWithTimeout(const std::string& ip, int port, int timeoutInMillionSeconds,
                             ConnectCallback notifyCallback);
    static void _checkConnectWithTimeout(const std::weak_ptr<NetData>& data, int timeoutInMillionSeconds);
    static void _beginConnectCallback(const std::shared_ptr<NetData>& data, const std::error_code& error);
    // I/O thread: arms the one-shot wait for writability (nothing when not
    // awaited or closed) and makes sure a wait on the set is pending.
    static void _watch(const std::shared_ptr<NetData>& data);
    // I/O thread: the set reported the socket ready; finishes the connect
    // or sends on, then waits for what is still wanted.
    static void _onReady(const std::shared_ptr<NetData>& data, const std::error_code& error);
    // I/O thread, every kMainThreadPause while the connection lasts: when
    // the main thread has not run since the last look (runsSeen: its count
    // then), takes what the socket holds.
    static void _awaitMainThreadPause(const std::shared_ptr<NetData>& data, std::uint32_t runsSeen);
    // I/O thread: reads the socket until it is empty; false (and the
    // connection marked broken) when a read fails or the stream ended.
    static bool _drainSocket(const std::shared_ptr<NetData>& data);
    static void _endReceive(const std::shared_ptr<NetData>& data, const std::error_code& error);
    void _run();
    // One read of the socket of an established, unbroken connection; true
    // when it filled its room (more may wait). A failure marks it broken.
    static bool _readSocket(const std::shared_ptr<NetData>& data);
    // Cuts and dispatches the frames that have arrived, until they are done,
    // one is unreadable, or a handler drops or replaces the connection.
    void _dispatchArrived(const std::shared_ptr<NetData>& data);
    // With part of a frame buffered: true (and the connection marked broken)
    // once no byte has come for longer than the connection's time-out, so a
    // frame announced and never finished cannot hold the connection for good.
    static bool _frameStalled(NetData& data);
    // Hands the queued bytes, then more, to the socket, or queues more behind
    // the send in flight; false (and the connection marked broken) when the
    // socket refuses them.
    static bool _flush(const std::shared_ptr<NetData>& data, std::span<const std::uint8_t> more);
    // I/O thread: writes the queue while the socket takes it, then waits
    // for room; once it is empty, a dropped connection is closed.
    static void _sendQueued(const std::shared_ptr<NetData>& data);
    void _disconnect();
    // Makes data no longer current and releases its socket on the I/O
    // thread; graceful: once the queued bytes have left, at most 5 s later.
    static void _drop(const std::shared_ptr<NetData>& data, bool graceful);
    static void _closeSocket(const std::shared_ptr<NetData>& data, bool graceful);
    // Hands the sends queued in this Run to the current connection's send
    // queue, before it is dropped or when Run fails.
    void _queueRunSends();
    // Ends the Run: what it queued goes to the socket.
    void _flushRunSends();
    // Hands what the Run queued so far to the socket; the Run goes on.
    void _sendRunQueue();

    std::shared_ptr<NetData> netData_;
    RecvDataReceiver* receiver_ = nullptr;
    ConnectCallback connectNotifyCallback_;
    // Inside Run, sends only queue here (main thread only, no lock); Run
    // hands them to the socket together at its end, so the acknowledgements
    // of one frame leave in one write. They belong to netData_.
    bool inRun_ = false;
    std::vector<std::uint8_t> runQueue_;
};

}  // namespace tideshell
