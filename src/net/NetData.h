#pragma once
// State of one connection attempt or connection, created by NetSessionImpl.
//
// Threads: the socket's I/O thread reads and appends received bytes
// (receiveFromSocket, under netDataLock_), changes the send queue (under
// sendLock_) and sets the atomic flags; the main thread reads the socket the
// same way at the start of a run, cuts and dispatches frames and reads the
// flags. The two locks are never held together. While the main thread keeps
// running, it takes the received bytes itself and the I/O thread leaves them
// alone (see NetSessionImpl). The frame buffers
// (cacheProtocolDataList) and `state` belong to the main thread.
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

#include "net/NetByteArray.h"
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
    // The received-bytes buffer and the frame buffers keep up to this much
    // room for the next frames; beyond it (after a very large frame) they go
    // back to their usual size once that frame is through.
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
    // before it stay ready for dispatch.
    bool splitNetDataToProtocols(int maxFrames = std::numeric_limits<int>::max(),
                                 std::uint64_t arrivedBy = std::numeric_limits<std::uint64_t>::max());
    // Main thread: stores one frame into the next spare frame buffer. Inline,
    // as the cutting of every frame ends here.
    void acceptProtocolData(const std::uint8_t* buffer, int length) {
        const auto valid = static_cast<std::size_t>(cacheProtocolValidLength);
        if (valid == cacheProtocolDataList.size()) addSpareFrameBuffer();
        std::size_t at = cacheProtocolHead + valid;
        if (at >= cacheProtocolDataList.size()) at -= cacheProtocolDataList.size();
        cacheProtocolDataList[at].AcceptData(buffer, length);
        ++cacheProtocolValidLength;
    }
    // Main thread: hands every complete frame to handler(buffer, index,
    // length), oldest first: buffer holds the frame, its control byte at
    // index and length bytes from there, without the length field. A
    // failure of handler propagates after its buffer went back to the
    // spares; the frames behind it stay waiting.
    template <class Handler>
    void dispatchProtocols(Handler&& handler) {
        while (cacheProtocolValidLength > 0) {
            // The entry leaves the front and becomes the last spare before
            // the handler runs, so a failing handler loses no buffer.
            NetByteArray& frame = cacheProtocolDataList[cacheProtocolHead];
            if (++cacheProtocolHead == cacheProtocolDataList.size()) cacheProtocolHead = 0;
            --cacheProtocolValidLength;
            if (frame.EntityLength > 0) {
                const int length = frame.EntityLength - NetFrame::kLengthFieldSize;
                frame.EntityLength = NetFrame::kLengthFieldSize;
                handler(std::span<std::uint8_t>(frame.Data), NetFrame::kLengthFieldSize, length);
                if (frame.Data.size() > kKeptBufferSize) frame.Release();
            }
        }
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
    // A ring: the list starts at cacheProtocolHead, so taking the first
    // entry and appending it as a spare is one step of the head.
    std::vector<NetByteArray> cacheProtocolDataList;
    std::size_t cacheProtocolHead = 0;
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
    // Grows the frame buffers by one when every one holds a waiting frame.
    void addSpareFrameBuffer();
    // With netDataLock_ held: the free tail of the buffer, at least wanted
    // bytes: the uncut bytes move to the front when that makes the room,
    // else the buffer doubles until it does.
    std::span<std::uint8_t> tailRoomLocked(std::size_t wanted);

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
    std::atomic<bool> disconnectClaimed_{false};
    // On a line of its own: the main thread writes it every run.
    alignas(64) std::atomic<std::uint32_t> mainRuns_{0};
};

}  // namespace tideshell
