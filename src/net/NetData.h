#pragma once
// State of one connection attempt or connection, created by NetSessionImpl.
//
// Threads: the socket's I/O thread reads and appends received bytes
// (receiveFromSocket, under netDataLock_), changes the send queue (under
// sendLock_) and sets the atomic flags; the main thread reads the socket the
// same way at the start of a run, cuts and dispatches frames and reads the
// flags. The two locks are never held together. While the main thread keeps
// running, it takes the received bytes itself and the I/O thread leaves them
// alone (see NetSessionImpl). Frames are dispatched in place, from the
// received-bytes buffer: from their cutting until their dispatch has ended
// an append on either thread neither moves nor frees the bytes they lie in
// (it grows into a new buffer, and the old one is kept until then). The
// frames waiting for dispatch and `state` belong to the main thread.
// Shared ownership: every pending socket operation holds the NetData, so a
// dropped connection stays alive until its late completions have finished.
#include <asio/io_context.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/steady_timer.hpp>
#include <atomic>
#include <cstdint>
#include <limits>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "net/NetConnectState.h"
#include "net/NetFrame.h"
#include "net/ShortHoldMutex.h"

namespace tideshell {

class NetData {
public:
    // The received-bytes buffer's usual size: a burst of small frames
    // comes in reads of up to this much, each one system call and one write
    // of the acknowledgements it owes.
    static constexpr int kReceiveBufferSize = 65536;
    // Room a socket read gets at least, behind the bytes not yet cut.
    static constexpr std::size_t kReadRoom = 16384;
    // The received-bytes buffer keeps up to this much room for the next
    // frames; beyond it (after a very large frame) it goes back to its usual
    // size once that frame is through.
    static constexpr std::size_t kKeptBufferSize = 64 * 1024;

    explicit NetData(asio::io_context& context);
    ~NetData();
    NetData(const NetData&) = delete;
    NetData& operator=(const NetData&) = delete;

    struct SocketRead {
        std::size_t bytes = 0;  // 0: the socket had none
        bool filled = false;    // the read took all the room it had: more may wait
    };
    // Either thread: one non-blocking read of what the socket holds, straight
    // behind the received bytes, under the lock, so both threads may read
    // and the stream keeps its order. A failed read or the end of the stream
    // sets error, once: after it nothing more is read.
    SocketRead receiveFromSocket(std::error_code& error);
    // Appends received bytes, making room as a socket read does.
    void acceptNetData(const std::uint8_t* buffer, int length);
    // Main thread: cuts complete frames out of the received bytes, at most
    // maxFrames of them and only those that lie within the first arrivedBy
    // bytes of the stream (see ArrivedByteCount); true when it stopped at
    // maxFrames with such frames still uncut. Raises NetProtocolError for a
    // length field that no frame can have (0, negative, 1 to 4: too short
    // for the header, beyond NetFrame::kMaxFrameLength); the frames cut
    // before it stay ready for dispatch. While frames of an earlier pass
    // still wait (their dispatch failed), it cuts nothing and returns true:
    // those go first.
    bool splitNetDataToProtocols(int maxFrames = std::numeric_limits<int>::max(),
                                 std::uint64_t arrivedBy = std::numeric_limits<std::uint64_t>::max());
    // Main thread: hands every frame cut by the last pass to
    // handler(buffer, index, length), oldest first, where they lie in the
    // received bytes: buffer holds the frame, its control byte at index and
    // length bytes from there, without the length field. A failure of
    // handler propagates; the frames behind it stay waiting. Inline, as
    // every received frame passes through here.
    template <class Handler>
    void dispatchProtocols(Handler&& handler) {
        if (cacheProtocolValidLength == 0) return;
        std::uint8_t* const base = cutBase_;
        try {
            while (cacheProtocolValidLength > 0) {
                std::uint8_t* const frame = base + cutFrom_;
                // Read before the handler runs: it may change the frame's bytes.
                const std::int32_t total = NetFrame::ReadInt32(frame);
                cutFrom_ += total;
                --cacheProtocolValidLength;
                handler(std::span<std::uint8_t>(frame, static_cast<std::size_t>(total)), NetFrame::kLengthFieldSize,
                        total - NetFrame::kLengthFieldSize);
            }
        } catch (...) {
            if (cacheProtocolValidLength == 0) endDispatch();
            throw;
        }
        endDispatch();
    }

    // Any thread: records why the connection broke and sets isDisconnected.
    // The first reason wins; later ones are dropped. Returns whether this
    // call was the first.
    bool MarkDisconnected(std::string message);

    int WaitingFrameCount() const { return cacheProtocolValidLength; }
    // Main thread: the last cutting pass saw every byte that had arrived and
    // left the start of a frame uncut, waiting for its rest.
    bool AwaitsRestOfFrame() const { return bytesCut_ < bytesSeen_; }
    // Room of the received-bytes buffer (tests).
    std::size_t ReceiveBufferCapacity();
    // Main thread: whether bytes arrived that no cutting pass has seen yet.
    bool HasUnseenBytes() const { return bytesArrived_.load(std::memory_order_acquire) != bytesSeen_; }
    // Main thread: bytes of the stream appended so far.
    std::uint64_t ArrivedByteCount() const { return bytesArrived_.load(std::memory_order_acquire); }
    // Main thread, once per Run: counts the runs, a plain store the I/O
    // thread reads only when it wakes.
    void NoteMainRun() { mainRuns_.store(mainRuns_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed); }
    // Any thread: runs counted so far.
    std::uint32_t MainRuns() const { return mainRuns_.load(std::memory_order_relaxed); }
    int BufferedByteCount();

    // I/O thread: closes the socket; reads and writes after it do nothing.
    // Returns the close's failure, if any.
    std::error_code CloseSocket();

    NetConnectState state = NetConnectState::None;
    // The socket, non-blocking and owned; -1 until the session opens one.
    // Written before the connect starts, read by both threads afterwards.
    int socketHandle = -1;
    // I/O thread only. The socket sits alone in the epoll set this waits
    // on, registered one-shot for writability while `awaitingWritable` (the
    // connect's end, room for a send): it is not in the I/O thread's own
    // set, and readability is never asked for, so an arrival wakes nobody
    // there. pollerWaiting: a wait on the set is pending.
    asio::posix::stream_descriptor poller;
    bool awaitingWritable = false;
    bool pollerWaiting = false;
    // I/O thread only: the connect has finished, one way or the other; a
    // wait for writability is a send's from then on.
    bool connectDone = false;
    std::atomic<bool> isConnectError{false};
    std::atomic<bool> isDisconnected{false};
    // Written once, before isDisconnected is released; read after it is seen.
    std::string disconnectMessage;
    std::atomic<bool> isEstablished{false};
    std::vector<std::uint8_t> sendQueue;
    // Under sendLock_: the I/O thread is sending the queue; the main thread
    // only appends to it meanwhile.
    bool isSending = false;
    std::mutex sendLock_;
    // Main thread: frames cut and not yet dispatched.
    std::int32_t cacheProtocolValidLength = 0;
    // Main thread: the connection's time-out (0 or less: none), and since
    // when (clock seconds) the rest of a frame has been awaited with no byte
    // arriving, counted from the arrival count stallArrived.
    int timeoutMilliseconds = 0;
    double stallSince = 0.0;
    std::uint64_t stallArrived = 0;
    // False once the session dropped this NetData: late completions test it.
    std::atomic<bool> isCurrent{true};
    // I/O thread only: a dropped connection still sending what was queued
    // (closeAfterSend) and the bound on that wait; the socket is closed once.
    bool closeAfterSend = false;
    bool socketClosed = false;
    asio::steady_timer closeTimer;
    // I/O thread only: the timer of its looks at the socket while the main
    // thread pauses.
    asio::steady_timer receivePauseTimer;

private:
    // Main thread: the frames of the last pass are dispatched; their bytes
    // may move and the buffer may shrink again.
    void endDispatch();
    // With netDataLock_ held: the free tail of the buffer, at least wanted
    // bytes. The uncut bytes move to the front when that makes the room and
    // no cut frame waits or is being dispatched; otherwise the buffer doubles
    // until it has the room, and a buffer that frames still lie in is kept
    // (retired_) until their dispatch has ended.
    std::span<std::uint8_t> tailRoomLocked(std::size_t wanted);
    // With netDataLock_ held and no frame pinned: a buffer grown beyond
    // kKeptBufferSize goes back to its usual size when the uncut bytes fit;
    // what was let go is added to released, to be freed outside the lock.
    void shrinkLocked(std::vector<std::vector<std::uint8_t>>& released);

    // Counts every byte appended; the main thread skips the lock while it
    // has seen them all (a frame loop polls far more often than data comes).
    std::atomic<std::uint64_t> bytesArrived_{0};
    std::uint64_t bytesSeen_ = 0;
    // Main thread: bytes of the stream cut into frames so far.
    std::uint64_t bytesCut_ = 0;
    ShortHoldMutex netDataLock_;
    bool receiveEnded_ = false;  // under netDataLock_: a read failed
    std::vector<std::uint8_t> netDataBuffer_;
    std::int32_t netDataBufferLength_ = 0;
    // Bytes before this offset are cut already; they are moved out only
    // when the buffer runs full, not after every pass.
    std::int32_t netDataBufferStart_ = 0;
    // Set under netDataLock_ when a pass cuts frames, cleared (release) by
    // the main thread once they are dispatched; read under the lock by an
    // append, which then neither moves nor frees the bytes they lie in.
    std::atomic<bool> framesPinned_{false};
    // Under netDataLock_: buffers grown out of while frames lay in them.
    std::vector<std::vector<std::uint8_t>> retired_;
    // Main thread: where the waiting frames lie (the buffer when they were
    // cut, and the offset of the next), and whether that buffer had grown
    // beyond kKeptBufferSize.
    std::uint8_t* cutBase_ = nullptr;
    std::int32_t cutFrom_ = 0;
    bool shrinkDue_ = false;
    std::atomic<bool> disconnectClaimed_{false};
    // On a line of its own: the main thread writes it every run.
    alignas(64) std::atomic<std::uint32_t> mainRuns_{0};
};

}  // namespace tideshell
