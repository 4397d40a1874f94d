#pragma once
// tideserver: the reference game server for loopback use (tests, benchmarks,
// the demo). It speaks the client's wire protocol both ways: acknowledges
// every protocol message, answers plain or RC4 frames, keeps per-session
// send/receive counts and a resend queue, answers reconnect requests and
// resends what the client lacks. Its message handling is the fixture
// described in tools/tideserver/README.md (login, echo, notifications,
// fault commands).
//
// Threads: the server runs on its own I/O thread. Every public member may be
// called from any other thread; the control members wait until the server
// thread has applied them. Not to be called from the server thread.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace tideshell {

// How the server answers reconnect requests.
enum class ReconnectAnswerMode {
    Normal,        // accept with the receive count and resend what the client lacks
    Refuse,        // errcode = value, no resend
    ZeroRecvId,    // errcode 0 in the short 6-byte answer (remoteRecvId absent: 0)
    RecvIdOffset,  // accept with the receive count + value (tests of a count the client cannot match)
    Silent,        // never answer
};

// Raw frames the server can send to provoke the client's error paths. The
// two unreadable protocol messages (CipherFlag2, NoNameTerminator) are
// counted and cached like any message sent; the others are neither.
enum class MalformedFrame {
    ZeroLength,        // length field 0, then the bytes "TIDE"
    NegativeLength,    // length field -1
    ShortLength,       // length field 2
    Headerless,        // length field 4: no room for the control byte
    HugeLength,        // length field beyond any frame
    Unfinished,        // the largest frame announced, 6 of its bytes sent, never the rest
    Mark3,             // control byte 0xC0
    CipherFlag2,       // protocol message with cipher flag 2
    NoNameTerminator,  // protocol message without the name's 0x00
    BadReconnectLength // reconnect answer frame of 8 bytes
};

struct TideServerOptions {
    std::string host = "127.0.0.1";
    int port = 0;  // 0: any free port (see Port)
    // Answer enciphered once the client enciphers; false: always plain.
    bool cipher = true;
    // Close a logged-in connection after this many protocol messages from it (0: never).
    int dropAfterFrames = 0;
    // Close a logged-in connection after each of its protocol messages with this chance.
    double dropProbability = 0.0;
    std::uint32_t seed = 1;
    // Delay of every answer to a request, in milliseconds, order kept.
    int answerDelayMs = 0;
    ReconnectAnswerMode reconnectMode = ReconnectAnswerMode::Normal;
    int reconnectValue = 0;
    // A "TickNtf" to every logged-in session at this period (0: none).
    int notifyIntervalMs = 0;
    // Connection events on standard error (never keys or session ids).
    bool verbose = false;
};

struct TideServerStats {
    int connectionsAccepted = 0;
    int connectionsDropped = 0;  // closed by the server (faults and DropConnections)
    int reconnectsAccepted = 0;
    int reconnectsRefused = 0;
    int protocolMessagesReceived = 0;
    int cipheredMessagesReceived = 0;
    int cipheredMessagesSent = 0;
    int acksReceived = 0;
    int framesResent = 0;
};

class TideServer {
public:
    explicit TideServer(TideServerOptions options = {});
    ~TideServer();
    TideServer(const TideServer&) = delete;
    TideServer& operator=(const TideServer&) = delete;

    // Binds and starts the server thread; raises when the address cannot be bound.
    void Start();
    // Closes every connection and joins the server thread. Idempotent.
    void Stop();
    int Port() const { return port_; }

    // Closes every client connection; their sessions stay resumable.
    void DropConnections();
    void SetReconnectAnswer(ReconnectAnswerMode mode, int value = 0);
    void SetAnswerDelay(int milliseconds);
    void SetDropAfterFrames(int frames);
    // Writes a raw malformed frame to every connected client.
    void SendMalformed(MalformedFrame kind);
    // A notification to every logged-in session (counted and cached like any other).
    void Notify(const std::string& name, const std::string& payload);
    TideServerStats Stats();
    // Sessions that currently have a client connection.
    int ConnectedSessionCount();

    // Handles reads as one fresh client connection would have sent them, in
    // order, on the calling thread, with no socket: what the server writes is
    // dropped. Returns whether the server kept the connection open. Only on
    // a server that was never started (the fuzz target of the server's
    // reading); its sessions are gone afterwards.
    bool ReadOffline(std::span<const std::span<const std::uint8_t>> reads);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int port_ = 0;
};

// Parses "zero", "negative", "short", "headerless", "huge", "unfinished",
// "mark3", "cipher2", "noname", "badreconnect"; false for another name.
bool ParseMalformedFrame(const std::string& name, MalformedFrame& kind);

}  // namespace tideshell
