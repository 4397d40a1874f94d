/*
 * A message server whose faults can be switched on to exercise a client's reconnect logic. Bytes
 * go from Read through CutFrames and HandleFrame to Dispatch, which answers a request by way of
 * SendMessage and Write. A session outlives its connection once a login has named it: sent
 * messages stay in its cache, and a reconnect request moves a new connection onto it and has the
 * missing ones resent. While the server runs, one thread drives the sockets, timers and sessions,
 * and the public methods hand it their work through OnServer and wait. ReadOffline sends bytes
 * down the same path without a socket or that thread.
 */
#include "TideServer.h"

#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/write.hpp>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "basic/Rc4KeyStream.h"
#include "net/NetFrame.h"
#include "net/NetMessageCache.h"

namespace tideshell {

namespace {

using asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

// Reconnect answer codes of this server.
constexpr std::int8_t kUnknownSession = 1;
// Answered when the session is known but its cache cannot bring the client level from the receive
// id it reported.
constexpr std::int8_t kCannotResend = 2;
// Notifications one NtfReq may ask for; a larger count is cut to this.
constexpr int kMaxBurstCount = 10000;

Bytes ToBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

}  // namespace

// Names match exactly, and kind is left untouched when the name is unknown, so callers must check
// the result before using it.
bool ParseMalformedFrame(const std::string& name, MalformedFrame& kind) {
    static const std::map<std::string, MalformedFrame> kNames = {
        {"zero", MalformedFrame::ZeroLength},       {"negative", MalformedFrame::NegativeLength},
        {"short", MalformedFrame::ShortLength},     {"huge", MalformedFrame::HugeLength},
        {"mark3", MalformedFrame::Mark3},           {"cipher2", MalformedFrame::CipherFlag2},
        {"noname", MalformedFrame::NoNameTerminator}, {"badreconnect", MalformedFrame::BadReconnectLength},
        {"headerless", MalformedFrame::Headerless}, {"unfinished", MalformedFrame::Unfinished},
    };
    const auto found = kNames.find(name);
    if (found == kNames.end()) return false;
    kind = found->second;
    return true;
}

struct TideServer::Impl {
    struct Connection;

    // One client session: counts and resend queue of the server's direction.
    // A connection gets a fresh session; LoginReq names it, a reconnect
    // request moves the connection onto the named one.
    struct Session {
        // Empty until the first login is answered; after that it is the key in sessions, which
        // keeps the session when its connection closes.
        std::string guid;
        Bytes key;
        // The key stream of key, generated once when the key is granted.
        std::optional<Rc4KeyStream> keyed;
        bool clientCiphers = false;  // the client has enciphered a frame: it holds the key
        NetMessageCache cache;
        // Weak because the connection owns the session: two shared pointers would keep both alive
        // for good. Expired means the session is waiting for a reconnect.
        std::weak_ptr<Connection> connection;
        int tickSequence = 0;
        // Delayed answers, due times non-decreasing, sent in order.
        std::deque<std::pair<Clock::time_point, std::function<void(const std::shared_ptr<Session>&)>>> delayed;
        std::unique_ptr<asio::steady_timer> delayTimer;
        std::unique_ptr<asio::steady_timer> burstTimer;
    };

    struct Connection {
        explicit Connection(asio::io_context& context) : socket(context), readBuffer(16384) {}
        tcp::socket socket;
        Bytes readBuffer;
        Bytes pending;  // received bytes not yet cut into frames
        // Two buffers, because asio reads from writing until the send completes. Bytes that arrive
        // meanwhile collect in queued, as growing writing could move its storage under the send.
        Bytes writing;
        Bytes queued;
        bool isWriting = false;
        bool sendDue = false;  // queued while a read was handled; sent at its end
        bool closed = false;
        // No socket behind it: what is written is dropped (ReadOffline).
        bool offline = false;
        int messagesReceived = 0;
        std::shared_ptr<Session> session;
    };
    using ConnectionPtr = std::shared_ptr<Connection>;

    // options is declared before the generators, so they can be seeded from it after opts has been
    // moved from. Ids and keys have a generator of their own, so the draws for random drops do not
    // change them: the same seed gives the same sequence of ids.
    explicit Impl(TideServerOptions opts) : options(std::move(opts)), random(options.seed), ids(options.seed * 7919u + 1) {}

    TideServerOptions options;
    // Declared ahead of the sockets, timers and sessions bound to it: members are destroyed in
    // reverse order, so the context goes after them.
    asio::io_context context{1};
    tcp::acceptor acceptor{context};
    asio::steady_timer tickTimer{context};
    std::thread thread;
    bool running = false;
    std::mt19937 random;
    std::mt19937_64 ids;
    // Named sessions, connected or not. Closing a connection does not remove its entry; Stop and
    // ReadOffline clear the map.
    std::map<std::string, std::shared_ptr<Session>> sessions;
    std::set<ConnectionPtr> connections;
    // While a read's frames are handled, writes only queue (see SendDeferredWrites).
    bool deferringWrites = false;
    std::vector<ConnectionPtr> deferred;
    TideServerStats stats;

    void Verbose(const std::string& line) {
        if (options.verbose) std::fprintf(stderr, "tideserver: %s\n", line.c_str());
    }

    // Runs job on the server thread and waits for its result.
    template <class F>
    auto OnServer(F job) -> decltype(job()) {
        using R = decltype(job());
        // With no server thread the job is not run at all and a default-constructed result comes
        // back, so a setting changed through here before Start has no effect.
        if (!running) return R();
        std::packaged_task<R()> task(std::move(job));
        auto result = task.get_future();
        // The task can be captured by reference because get() blocks until it has run; get() also
        // rethrows what the job threw. Calling this from the server thread would hang, as that
        // thread would wait for a job only it can run.
        asio::post(context, [&task] { task(); });
        return result.get();
    }

    // Keeps one accept pending, each completion starting the next. The handler's shared pointer is
    // what keeps the new connection alive until Attach stores it.
    void Accept() {
        auto connection = std::make_shared<Connection>(context);
        acceptor.async_accept(connection->socket, [this, connection](const std::error_code& error) {
            if (error) {
                // Closing the acceptor in Stop completes the wait with operation_aborted, which
                // ends the chain; after other errors accepting goes on.
                if (error != asio::error::operation_aborted) Accept();
                return;
            }
            std::error_code ignored;
            // Without this the system may hold back small frames such as acknowledgements to merge
            // them with later data.
            connection->socket.set_option(tcp::no_delay(true), ignored);
            Attach(connection);
            Verbose("client connected");
            Read(connection);
            Accept();
        });
    }

    // A new connection starts a fresh, unnamed session.
    void Attach(const ConnectionPtr& connection) {
        connection->session = std::make_shared<Session>();
        connection->session->connection = connection;
        connections.insert(connection);
        ++stats.connectionsAccepted;
    }

    void Read(const ConnectionPtr& connection) {
        connection->socket.async_read_some(asio::buffer(connection->readBuffer),
                                           [this, connection](const std::error_code& error, std::size_t received) {
                                               // Close may have run while this read was pending;
                                               // its cleanup is already done then.
                                               if (connection->closed) return;
                                               if (error || received == 0) {
                                                   Close(connection, false);
                                                   return;
                                               }
                                               Received(connection, std::span<const std::uint8_t>(
                                                                        connection->readBuffer.data(), received));
                                               if (!connection->closed) Read(connection);
                                           });
    }

    // One read's bytes: the frames they complete are handled, and what that
    // writes leaves in one send at the end.
    void Received(const ConnectionPtr& connection, std::span<const std::uint8_t> bytes) {
        // A frame may be spread over several reads, so what does not complete one stays in pending
        // for the next call.
        connection->pending.insert(connection->pending.end(), bytes.begin(), bytes.end());
        deferringWrites = true;
        CutFrames(connection);
        // Has to run even if CutFrames closed the connection, because it also ends the deferring
        // that would otherwise hold back later writes.
        SendDeferredWrites();
    }

    // Handles each complete frame at the front of pending and keeps the rest. The length field
    // counts its own four bytes: a length of 6 hands 2 bytes to HandleFrame and moves on by 6.
    // After a length outside the limits the next frame boundary is unknown, so the connection is
    // closed.
    void CutFrames(const ConnectionPtr& connection) {
        Bytes& pending = connection->pending;
        std::size_t offset = 0;
        while (pending.size() - offset >= NetFrame::kLengthFieldSize) {
            const std::int32_t length = NetFrame::ReadInt32(pending.data() + offset);
            if (length < NetFrame::kHeaderSize || length > NetFrame::kMaxFrameLength) {
                Verbose("malformed frame length from client, closing");
                Close(connection, false);
                return;
            }
            if (static_cast<std::size_t>(length) > pending.size() - offset) break;
            // The frame is a view into pending, so handlers must not resize that buffer; the
            // consumed bytes are erased in one go after the loop.
            HandleFrame(connection, std::span<std::uint8_t>(pending.data() + offset + NetFrame::kLengthFieldSize,
                                                            static_cast<std::size_t>(length) - 4));
            if (connection->closed) return;
            offset += static_cast<std::size_t>(length);
        }
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(offset));
    }

    // The frame starts at the control byte, which is read unchecked, so at least one byte must be
    // present. The message handler gets the bytes behind it, the reconnect handler the whole
    // frame.
    void HandleFrame(const ConnectionPtr& connection, std::span<std::uint8_t> frame) {
        const std::uint8_t control = frame[0];
        switch (NetFrame::MarkOf(control)) {
        case NetFrameMark::Protocol:
            HandleMessage(connection, frame.subspan(1), NetFrame::CipherFlagOf(control));
            break;
        case NetFrameMark::Ack:
            // No id is read from an acknowledgement: it stands for the next message in the queue,
            // which ties the client to acknowledging in the order it received.
            connection->session->cache.PopMessageQueue();
            ++stats.acksReceived;
            break;
        case NetFrameMark::Reconnect:
            HandleReconnect(connection, frame);
            break;
        case NetFrameMark::Unused:
            break;
        }
    }

    void HandleMessage(const ConnectionPtr& connection, std::span<std::uint8_t> body, int cipherFlag) {
        // A copy of the pointer, since Dispatch may close the connection and that resets
        // connection->session.
        const std::shared_ptr<Session> session = connection->session;
        NetFrame::ProtocolMessage message;
        try {
            message = session->keyed ? NetFrame::ReadProtocolMessage(body, cipherFlag, *session->keyed)
                                     : NetFrame::ReadProtocolMessage(body, cipherFlag, nullptr);
        } catch (const NetProtocolError&) {
            Verbose("unreadable protocol message from client, closing");
            Close(connection, false);
            return;
        }
        if (cipherFlag == 1) {
            session->clientCiphers = true;
            ++stats.cipheredMessagesReceived;
        }
        Bytes ack;
        NetFrame::BuildAckFrame(ack);
        // Written before Dispatch so that it goes out ahead of the answer. It bypasses
        // SendMessage, so it is neither cached nor resent; after a reconnect the receive count
        // tells the client what arrived.
        Write(connection, ack);
        session->cache.AddReceiveCount();
        ++stats.protocolMessagesReceived;
        ++connection->messagesReceived;
        // Faults strike only sessions that were named before this message: a
        // drop right behind the login answer would leave the client without
        // the session id it needs to resume.
        const bool named = !session->guid.empty();
        Dispatch(connection, session, std::string(message.name),
                 std::string(reinterpret_cast<const char*>(message.payload.data()), message.payload.size()));
        if (connection->closed || !named) return;
        // Counted per connection, the login included, and restarted on resume. With a limit of 3 a
        // login and two further messages lead to a drop; with 1 the login is spared because the
        // session had no name yet, and the second message triggers it.
        const bool dropByCount = options.dropAfterFrames > 0 && connection->messagesReceived >= options.dropAfterFrames;
        const bool dropByChance =
            options.dropProbability > 0 && std::uniform_real_distribution<double>(0, 1)(random) < options.dropProbability;
        // The acknowledgement and answer just queued are usually still waiting for the end of this
        // read, so the close discards them. The answer stays in the session cache and can be
        // resent after a reconnect.
        if (dropByCount || dropByChance) Close(connection, true);
    }

    // Echoes requests by name: EchoReq comes back as EchoAck with the same payload. LoginReq,
    // NtfReq and FaultReq have effects of their own, and names that do not end in Req are
    // acknowledged without an answer.
    void Dispatch(const ConnectionPtr& connection, const std::shared_ptr<Session>& session, const std::string& name,
                  const std::string& payload) {
        if (name == "LoginReq") {
            Answer(session, [this](const std::shared_ptr<Session>& session) {
                // A repeated login on the same session gets the same id and key again.
                if (session->guid.empty()) {
                    session->guid = NewGuid();
                    session->key = NewKey();
                    sessions[session->guid] = session;
                }
                // The grant itself goes out plain: the client has no key yet.
                const std::string grant = session->guid + "\n" + std::string(session->key.begin(), session->key.end());
                SendMessage(session, "LoginAck", grant);
                // Set after the send because SendMessage enciphers only for a session that has a
                // key stream.
                session->keyed.emplace(session->key);
            });
        } else if (name == "NtfReq") {
            // Unreadable numbers leave count at 0, which starts no burst. A payload of "3 100" is
            // answered with NtfAck and then brings three ticks, 100 ms apart.
            int count = 0, interval = 0;
            std::istringstream(payload) >> count >> interval;
            count = std::min(count, kMaxBurstCount);
            Answer(session, [this, payload](const std::shared_ptr<Session>& s) { SendMessage(s, "NtfAck", payload); });
            StartBurst(session, count, interval);
        } else if (name == "FaultReq") {
            // Answered before the fault is applied, so "delay 500" is itself answered under the
            // old delay and affects the requests after it.
            Answer(session, [this, payload](const std::shared_ptr<Session>& s) { SendMessage(s, "FaultAck", payload); });
            ApplyFault(connection, payload);
        } else if (name.size() > 3 && name.ends_with("Req")) {
            const std::string answerName = name.substr(0, name.size() - 3) + "Ack";
            Answer(session, [this, answerName, payload](const std::shared_ptr<Session>& s) {
                SendMessage(s, answerName, payload);
            });
        }
    }

    // Changes the options of the whole server, so a fault set by one client also affects the
    // others; drop and malformed act on the sender's connection alone. A verb whose number is
    // missing or unreadable matches no branch and is ignored.
    void ApplyFault(const ConnectionPtr& connection, const std::string& command) {
        std::istringstream words(command);
        std::string verb;
        words >> verb;
        int value = 0;
        if (verb == "drop") {
            Close(connection, true);
        } else if (verb == "drop-after" && words >> value) {
            options.dropAfterFrames = value;
        } else if (verb == "delay" && words >> value) {
            options.answerDelayMs = value;
        } else if (verb == "refuse" && words >> value) {
            options.reconnectMode = ReconnectAnswerMode::Refuse;
            options.reconnectValue = value;
        } else if (verb == "zero-recvid") {
            options.reconnectMode = ReconnectAnswerMode::ZeroRecvId;
        } else if (verb == "recvid-offset" && words >> value) {
            options.reconnectMode = ReconnectAnswerMode::RecvIdOffset;
            options.reconnectValue = value;
        } else if (verb == "silent") {
            options.reconnectMode = ReconnectAnswerMode::Silent;
        } else if (verb == "accept") {
            options.reconnectMode = ReconnectAnswerMode::Normal;
        } else if (verb == "malformed") {
            std::string kindName;
            MalformedFrame kind;
            if (words >> kindName && ParseMalformedFrame(kindName, kind)) WriteMalformed(connection, kind);
        }
    }

    // Answers run now, or in arrival order after the configured delay. The
    // session is handed in rather than captured: a queued answer must not
    // keep its own session alive.
    void Answer(const std::shared_ptr<Session>& session, std::function<void(const std::shared_ptr<Session>&)> send) {
        // An empty queue is required as well: if the delay is set to 0 while an answer still
        // waits, a direct send would overtake it.
        if (options.answerDelayMs <= 0 && session->delayed.empty()) {
            send(session);
            return;
        }
        // After the delay has been lowered, a new answer may be due before the one ahead of it. It
        // still waits its turn, because ArmDelay looks only at the front.
        session->delayed.emplace_back(Clock::now() + std::chrono::milliseconds(std::max(options.answerDelayMs, 0)),
                                      std::move(send));
        // A size of 1 means the queue was empty and no wait is pending; otherwise the pending wait
        // arms the next one itself.
        if (session->delayed.size() == 1) ArmDelay(session);
    }

    void ArmDelay(const std::shared_ptr<Session>& session) {
        if (!session->delayTimer) session->delayTimer = std::make_unique<asio::steady_timer>(context);
        session->delayTimer->expires_at(session->delayed.front().first);
        // The handler holds the session, so an unnamed one whose connection has closed lives on
        // until its answers are sent or the wait is cancelled.
        session->delayTimer->async_wait([this, session](const std::error_code& error) {
            if (error) return;
            // One wake-up sends everything that is due by now, then the timer is armed for the
            // first answer that is not.
            while (!session->delayed.empty() && session->delayed.front().first <= Clock::now()) {
                auto send = std::move(session->delayed.front().second);
                session->delayed.pop_front();
                send(session);
            }
            if (!session->delayed.empty()) ArmDelay(session);
        });
    }

    // Sends count ticks, at once without an interval, else one per timer wait with count falling
    // by one: 3 at 100 ms come after about 100, 200 and 300 ms. The burst goes on while the client
    // is away, its ticks collecting in the cache.
    void StartBurst(const std::shared_ptr<Session>& session, int count, int interval) {
        if (count <= 0) return;
        if (interval <= 0) {
            for (int n = 0; n < count; ++n) SendTick(session);
            return;
        }
        if (!session->burstTimer) session->burstTimer = std::make_unique<asio::steady_timer>(context);
        // Setting a new expiry cancels a pending wait, so a new timed burst replaces one still
        // running on this session.
        session->burstTimer->expires_after(std::chrono::milliseconds(interval));
        session->burstTimer->async_wait([this, session, count, interval](const std::error_code& error) {
            if (error) return;
            SendTick(session);
            StartBurst(session, count - 1, interval);
        });
    }

    void SendTick(const std::shared_ptr<Session>& session) {
        // Bursts and periodic ticks share one sequence per session, so a client can tell a lost or
        // repeated tick by its number.
        SendMessage(session, "TickNtf", std::to_string(++session->tickSequence));
    }

    void ArmTicks() {
        if (options.notifyIntervalMs <= 0) return;
        tickTimer.expires_after(std::chrono::milliseconds(options.notifyIntervalMs));
        tickTimer.async_wait([this](const std::error_code& error) {
            if (error) return;
            for (auto& [guid, session] : sessions) {
                // Sessions waiting for a reconnect are skipped, so periodic ticks do not pile up
                // in their caches.
                if (!session->connection.expired()) SendTick(session);
            }
            ArmTicks();
        });
    }

    // A protocol message of the session: counted, cached until acknowledged,
    // written when a client connection is attached (else resent on reconnect).
    void SendMessage(const std::shared_ptr<Session>& session, std::string_view name, std::string_view payload) {
        // A key alone is not enough: until the client has sent an enciphered frame, it may not
        // have received the grant, so messages stay plain.
        const bool cipher = options.cipher && session->keyed && session->clientCiphers;
        Bytes frame;
        const std::span<const std::uint8_t> body(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size());
        NetFrame::AppendProtocolFrame(frame, name, body, cipher ? &*session->keyed : nullptr);
        if (cipher) ++stats.cipheredMessagesSent;
        // Write copies the bytes into the connection's queue, which is why the frame can be moved
        // into the cache afterwards. The cached frame is the finished one, enciphered or not, so a
        // resend repeats the same bytes.
        if (auto connection = session->connection.lock()) Write(connection, frame);
        session->cache.AddMessageToQueue(std::move(frame));
    }

    // Checks the request in steps and moves the connection only at the end. A refused connection
    // stays open on the session it already had, so the client can try again or log in on it.
    void HandleReconnect(const ConnectionPtr& connection, std::span<const std::uint8_t> frame) {
        const auto request = NetFrame::ReadReconnectRequest(frame);
        if (!request) {
            Close(connection, false);
            return;
        }
        const auto answer = [this, &connection](std::int8_t errcode, std::optional<std::int32_t> remoteRecvId) {
            Bytes bytes;
            NetFrame::BuildReconnectAnswer(bytes, errcode, remoteRecvId);
            Write(connection, bytes);
        };
        const auto found = sessions.find(request->sessionId);
        if (found == sessions.end()) {
            ++stats.reconnectsRefused;
            answer(kUnknownSession, 0);
            return;
        }
        const std::shared_ptr<Session> session = found->second;
        // The forced modes answer for a session that exists, without moving the connection or
        // touching its cache. RecvIdOffset misreports the count: 12 messages received and a value
        // of 5 are answered as 17. Silent sends nothing and is not counted.
        switch (options.reconnectMode) {
        case ReconnectAnswerMode::Refuse:
            ++stats.reconnectsRefused;
            answer(static_cast<std::int8_t>(options.reconnectValue), session->cache.GetReceiveId());
            return;
        case ReconnectAnswerMode::ZeroRecvId:
            ++stats.reconnectsRefused;
            answer(0, std::nullopt);
            return;
        case ReconnectAnswerMode::RecvIdOffset:
            ++stats.reconnectsRefused;
            answer(0, session->cache.GetReceiveId() + options.reconnectValue);
            return;
        case ReconnectAnswerMode::Silent:
            return;
        case ReconnectAnswerMode::Normal:
            break;
        }
        std::vector<Bytes> missing;
        // Works out which cached frames the client still lacks from the receive id it sent.
        if (!session->cache.AdaptRemote(request->receiveId, missing)) {
            ++stats.reconnectsRefused;
            answer(kCannotResend, session->cache.GetReceiveId());
            return;
        }
        // A session serves one connection at a time, so the old one is closed before the new one
        // takes over. The comparison spares a client that resumes a session on the connection
        // already carrying it.
        if (auto previous = session->connection.lock(); previous && previous != connection) Close(previous, true);
        connection->session = session;
        connection->messagesReceived = 0;
        session->connection = connection;
        ++stats.reconnectsAccepted;
        Verbose("session resumed");
        answer(0, session->cache.GetReceiveId());
        // Queued behind the answer, so the client learns the result first. Written directly,
        // because SendMessage would put the frames into the cache a second time.
        for (const auto& resend : missing) Write(connection, resend);
        stats.framesResent += static_cast<int>(missing.size());
    }

    // Bytes for a closed connection are dropped here; a message survives just in its session's
    // cache. While a send is in flight nothing more is needed, as its completion picks up what has
    // been queued.
    void Write(const ConnectionPtr& connection, std::span<const std::uint8_t> bytes) {
        if (connection->closed) return;
        connection->queued.insert(connection->queued.end(), bytes.begin(), bytes.end());
        if (connection->isWriting) return;
        if (deferringWrites) {
            // sendDue keeps a connection from being listed twice, however many frames one read
            // makes it queue.
            if (!connection->sendDue) deferred.push_back(connection);
            connection->sendDue = true;
            return;
        }
        StartWrite(connection);
    }

    // Ends a read's handling: what it queued leaves in one send per
    // connection (an acknowledgement and the answer behind it, say), which
    // the client then reads in one wake-up instead of one per frame.
    void SendDeferredWrites() {
        deferringWrites = false;
        for (const auto& connection : deferred) {
            connection->sendDue = false;
            // The connection may have been closed after it was listed, in which case its bytes are
            // left unsent.
            if (!connection->closed && !connection->isWriting && !connection->queued.empty()) StartWrite(connection);
        }
        deferred.clear();
    }

    void StartWrite(const ConnectionPtr& connection) {
        if (connection->offline) {
            connection->queued.clear();
            return;
        }
        connection->writing.clear();
        connection->writing.swap(connection->queued);
        connection->isWriting = true;
        // The handler's shared pointer keeps the connection, and with it the buffer being sent,
        // alive until the send completes.
        asio::async_write(connection->socket, asio::buffer(connection->writing),
                          [this, connection](const std::error_code& error, std::size_t) {
                              connection->isWriting = false;
                              if (connection->closed) return;
                              if (error) {
                                  Close(connection, false);
                                  return;
                              }
                              if (!connection->queued.empty()) StartWrite(connection);
                          });
    }

    void WriteMalformed(const ConnectionPtr& connection, MalformedFrame kind) {
        Bytes bytes;
        // Writes the stated length without regard to how many bytes follow, so a case can make the
        // two disagree.
        const auto withLength = [&bytes](std::int32_t length, std::initializer_list<std::uint8_t> rest) {
            bytes.resize(4);
            NetFrame::WriteInt32(bytes.data(), length);
            bytes.insert(bytes.end(), rest);
        };
        switch (kind) {
        case MalformedFrame::ZeroLength: withLength(0, {'T', 'I', 'D', 'E'}); break;
        case MalformedFrame::NegativeLength: withLength(-1, {0}); break;
        case MalformedFrame::ShortLength: withLength(2, {0}); break;
        case MalformedFrame::HugeLength: withLength(0x7FFFFFF0, {0}); break;
        case MalformedFrame::Headerless: withLength(4, {}); break;
        // Announces the largest frame allowed but delivers 6 bytes behind the length, so a client
        // is left waiting for the remainder.
        case MalformedFrame::Unfinished: withLength(NetFrame::kMaxFrameLength, {0, 'S', 't', 'a', 'l', 'l'}); break;
        case MalformedFrame::Mark3: withLength(6, {0xC0, 0}); break;
        case MalformedFrame::CipherFlag2: {
            const Bytes payload = ToBytes("x");
            NetFrame::BuildProtocolFrame(bytes, "EchoAck", payload, nullptr);
            // The control byte follows the four length bytes; it is overwritten in an otherwise
            // well-formed plain frame.
            bytes[4] = 0x02;
            break;
        }
        // The length is right, 4 + 1 control byte + 8 letters = 13; what is missing is the zero
        // that ends the name.
        case MalformedFrame::NoNameTerminator: withLength(13, {0x00, 'N', 'o', 'T', 'e', 'r', 'm', 'i', 'n'}); break;
        case MalformedFrame::BadReconnectLength: withLength(8, {NetFrame::kReconnectControl, 0, 0, 0}); break;
        }
        Write(connection, bytes);
        // The two unreadable protocol messages are framed soundly: they are
        // counted and kept like any message sent, as a server with a fault
        // in one message would.
        if ((kind == MalformedFrame::CipherFlag2 || kind == MalformedFrame::NoNameTerminator) && connection->session) {
            connection->session->cache.AddMessageToQueue(std::move(bytes));
        }
    }

    // Does nothing the second time, so several paths may close the same connection. It removes the
    // connection from connections, so a loop over that set must work on a copy.
    void Close(const ConnectionPtr& connection, bool byFault) {
        if (connection->closed) return;
        connection->closed = true;
        // Socket errors are ignored: the peer may be gone already, and an offline connection has
        // no open socket.
        std::error_code ignored;
        connection->socket.shutdown(tcp::socket::shutdown_both, ignored);
        connection->socket.close(ignored);
        connections.erase(connection);
        if (byFault) ++stats.connectionsDropped;
        const auto session = connection->session;
        // Cleared only if the session still points here; it may have been taken over by another
        // connection.
        if (session && session->connection.lock() == connection) session->connection.reset();
        // The connection keeps its session alive only while unnamed.
        connection->session.reset();
        Verbose(byFault ? "client connection dropped" : "client connection closed");
    }

    std::string NewGuid() {
        // 32 hex digits, 4 dashes and the terminating zero. The first 16 digits come from a, the
        // other 16 from b.
        char text[37];
        const std::uint64_t a = ids(), b = ids();
        std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(a >> 32),
                      static_cast<unsigned>((a >> 16) & 0xFFFF), static_cast<unsigned>(a & 0xFFFF),
                      static_cast<unsigned>(b >> 48), static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFull));
        return text;
    }

    Bytes NewKey() {
        static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        Bytes key(16);
        // The - 1 leaves out the terminating zero of the alphabet. No newline can occur in a key,
        // so the newline in the login grant separates id and key unambiguously.
        for (auto& byte : key) byte = static_cast<std::uint8_t>(kAlphabet[ids() % (sizeof kAlphabet - 1)]);
        return key;
    }
};

TideServer::TideServer(TideServerOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

// The thread has to be joined before Impl goes, as destroying a joinable std::thread ends the
// program.
TideServer::~TideServer() { Stop(); }

void TideServer::Start() {
    if (impl_->running) return;
    const tcp::endpoint endpoint(asio::ip::make_address(impl_->options.host),
                                 static_cast<unsigned short>(impl_->options.port));
    impl_->acceptor.open(endpoint.protocol());
    impl_->acceptor.set_option(tcp::acceptor::reuse_address(true));
    impl_->acceptor.bind(endpoint);
    impl_->acceptor.listen();
    // Read back from the socket because with port 0 the system picks a free one.
    port_ = impl_->acceptor.local_endpoint().port();
    // Queued before the thread starts: run() returns at once when the context has no work.
    impl_->Accept();
    impl_->ArmTicks();
    impl_->running = true;
    impl_->thread = std::thread([this] { impl_->context.run(); });
}

void TideServer::Stop() {
    if (!impl_->running) return;
    impl_->OnServer([this] {
        std::error_code ignored;
        impl_->acceptor.close(ignored);
        impl_->tickTimer.cancel();
        for (const auto& connection : std::vector<Impl::ConnectionPtr>(impl_->connections.begin(),
                                                                       impl_->connections.end())) {
            impl_->Close(connection, false);
        }
        for (auto& [guid, session] : impl_->sessions) {
            if (session->delayTimer) session->delayTimer->cancel();
            if (session->burstTimer) session->burstTimer->cancel();
        }
        // run() returns after the current handler, so this job still finishes and releases the
        // caller waiting in OnServer.
        impl_->context.stop();
        return 0;
    });
    impl_->thread.join();
    impl_->running = false;
    // Handlers still queued hold connections and sessions; drop them here.
    impl_->sessions.clear();
    // A stopped context returns from run() immediately until it is restarted, so a later Start
    // depends on this.
    impl_->context.restart();
}

// Closes the connections as faults, so they count as dropped. Named sessions stay and can be
// resumed.
void TideServer::DropConnections() {
    impl_->OnServer([this] {
        for (const auto& connection : std::vector<Impl::ConnectionPtr>(impl_->connections.begin(),
                                                                       impl_->connections.end())) {
            impl_->Close(connection, true);
        }
        return 0;
    });
}

// The meaning of value depends on the mode: the error code for Refuse, the amount added to the
// count for RecvIdOffset. The other modes do not read it.
void TideServer::SetReconnectAnswer(ReconnectAnswerMode mode, int value) {
    impl_->OnServer([this, mode, value] {
        impl_->options.reconnectMode = mode;
        impl_->options.reconnectValue = value;
        return 0;
    });
}

// Answers already queued keep the due time they were given.
void TideServer::SetAnswerDelay(int milliseconds) {
    impl_->OnServer([this, milliseconds] { return impl_->options.answerDelayMs = milliseconds; });
}

// Compared with what a connection has already received, so a limit below that count strikes at its
// next message. Zero or less turns it off.
void TideServer::SetDropAfterFrames(int frames) {
    impl_->OnServer([this, frames] { return impl_->options.dropAfterFrames = frames; });
}

void TideServer::SendMalformed(MalformedFrame kind) {
    impl_->OnServer([this, kind] {
        for (const auto& connection : impl_->connections) impl_->WriteMalformed(connection, kind);
        return 0;
    });
}

void TideServer::Notify(const std::string& name, const std::string& payload) {
    impl_->OnServer([this, &name, &payload] {
        // Named sessions (connected or awaiting a reconnect) and the unnamed
        // sessions of connections that have not logged in.
        std::set<std::shared_ptr<Impl::Session>> targets;
        for (auto& [guid, session] : impl_->sessions) targets.insert(session);
        for (const auto& connection : impl_->connections) {
            if (connection->session) targets.insert(connection->session);
        }
        for (const auto& session : targets) impl_->SendMessage(session, name, payload);
        return 0;
    });
}

// Feeds each span through Received as if it were one socket read, on the calling thread, and tells
// whether the connection was still open at the end. What the server writes is discarded.
bool TideServer::ReadOffline(std::span<const std::span<const std::uint8_t>> reads) {
    if (impl_->running) throw std::logic_error("ReadOffline needs a server that is not started");
    auto connection = std::make_shared<Impl::Connection>(impl_->context);
    connection->offline = true;
    impl_->Attach(connection);
    for (const auto read : reads) {
        if (connection->closed) break;
        impl_->Received(connection, read);
    }
    const bool open = !connection->closed;
    impl_->Close(connection, false);
    // Answers delayed and notifications on a timer never come: their waits
    // end here, on this thread, with what they hold.
    for (auto& [guid, session] : impl_->sessions) {
        if (session->delayTimer) session->delayTimer->cancel();
        if (session->burstTimer) session->burstTimer->cancel();
    }
    impl_->sessions.clear();
    // Runs the handlers of the cancelled waits without blocking, which releases the sessions they
    // hold.
    impl_->context.poll();
    impl_->context.restart();
    return open;
}

TideServerStats TideServer::Stats() {
    return impl_->OnServer([this] { return impl_->stats; });
}

// Counts named sessions that have a connection; clients that have not logged in are left out.
int TideServer::ConnectedSessionCount() {
    return impl_->OnServer([this] {
        int count = 0;
        for (auto& [guid, session] : impl_->sessions) count += session->connection.expired() ? 0 : 1;
        return count;
    });
}

}  // namespace tideshell
