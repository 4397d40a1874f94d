#pragma once
// The scripts' single door to the game server: connects, builds and
// enciphers protocol frames, pairs requests with answers by protocol name,
// acknowledges every received message, raises notifications, errors and
// reconnect progress, and resumes a broken session by reconnecting and
// resending what the server did not get.
//
// Threads: main thread only, including every event and handler, which run
// from Run (the frame driver calls it once per frame) or from the timer run
// (TimerCore) that ends a reconnect wait. Handlers and subscribers may call
// any member, Run excepted.
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "basic/Rc4KeyStream.h"
#include "core/Singleton.h"
#include "net/INetSession.h"
#include "net/NetEvent.h"
#include "net/NetFrame.h"
#include "net/NetMessageCache.h"
#include "tasks/LifeToken.h"

namespace tideshell {

class NetComponent : public Singleton<NetComponent>, private INetSession::RecvDataReceiver {
public:
    using Payload = std::span<const std::uint8_t>;
    using ConnectCallback = std::function<void(bool connected)>;
    // The answer's payload, or nothing when no request could be sent.
    using ResponseHandler = std::function<void(std::optional<Payload> answer)>;

    static constexpr int kReconnectTimeoutMilliseconds = 3000;
    static constexpr float kReconnectWaitSeconds = 3.0f;
    static constexpr int kMaxReconnectAttempts = 10;
    // Acknowledgements wait for the next frame sent, up to this many; one
    // more and they go to the session at once, which sends them between
    // the reads of a burst.
    static constexpr int kMaxDeferredAcknowledgements = 64;

    NetComponent() = default;

    void Init() override;
    void UnInit() override;
    // Ends any session and replaces the socket session (tools and the fuzz
    // target feed frames through a session of their own). Not from a handler.
    void AttachSession(std::unique_ptr<INetSession> session);

    // Ends any session (a running reconnect reports 2 first) and connects;
    // callback receives the result during a later Run. Raises for an ip text
    // that is not an IPv4 address.
    void Connect(const std::string& ip, int port, int timeoutInMillionSeconds, ConnectCallback callback = {});
    void Disconnect();
    // The session granted by the server: frames go out enciphered with
    // encryptKey from now on, and a broken connection can be resumed.
    void SetEncryptProtocolKey(const std::string& sessionGuid, std::vector<std::uint8_t> encryptKey);
    // One protocol message; cached for resending until acknowledged.
    void Send(std::string_view protocolName, Payload pbContent);
    // A request ("...Req") whose handler receives the oldest unclaimed
    // "...Ack" message. Raises std::invalid_argument for another name. Not
    // connected: handler(nothing) at once and nothing is sent.
    void SendRequest(std::string_view protocolName, Payload pbContent, ResponseHandler handler = {});
    bool IsAllReqResponsed() const { return responseList_.empty(); }
    // Forgets the pending requests whose answer name begins with groupName.
    void ClearResponseByGroup(std::string_view groupName);
    // The scripts' heartbeat timed out: reconnect unless one is running.
    void TryReconnect();
    // During a reconnect: ends the session with NetErrorEvent("").
    void NotifyUserLogout();
    void ClearEvents();
    // Once per frame: sends the acknowledgements left from the last run, then
    // runs the session (connect results, received frames, a broken
    // connection); a burst's acknowledgements leave as it is read, all but
    // the last kMaxDeferredAcknowledgements before the run returns.
    void Run();

    static void Rc4Algorithm(std::span<const std::uint8_t> key, std::span<std::uint8_t> buffer, int index, int length);

    bool IsConnected() const { return isConnected_; }
    bool IsReconnecting() const { return isReconnecting_; }
    const NetMessageCache& MessageCache() const { return cacheData_; }

    // A protocol message that answers no pending request; the name, like the
    // payload, is valid during the call only.
    NetEvent<std::string_view, Payload> RecvNtfEvent;
    // The session is lost; the text says why.
    NetEvent<const std::string&> NetErrorEvent;
    // 1: reconnect started; 2: reconnect finished, successful or not.
    NetEvent<int> NetReconnectEvent;

private:
    void cleanup();
    // The session's frames come straight here, from its Run inside ours.
    void OnRecvData(std::span<std::uint8_t> buffer, int index, int length) override;
    void onReceiveData(std::span<std::uint8_t> buffer, int index, int length);
    // An acknowledgement or reconnect answer, or a frame of the unused mark;
    // frame: control byte first.
    void onReceiveControlFrame(std::span<const std::uint8_t> frame);
    void onReceiveNormalPBMessage(std::span<std::uint8_t> body, int cipherFlag);
    // Hands message to the oldest pending request of its name; false when
    // none waits.
    bool answerPendingRequest(const NetFrame::ProtocolMessage& message);
    // A failing handler or subscriber (a script error) is logged; the next
    // messages are delivered as usual.
    void logMessageFailure(std::string_view name, const std::exception& failure);
    void onReceiveReconnectAck(int errcode, std::int32_t remoteRecvId);
    void onSessionError(const std::string& message);
    void _performReconnect();
    void _performReconnectImpl();
    void onReconnectConnected(std::int32_t attemptId, bool connected);
    // Makes the next attempt after the reconnect wait, unless this one was
    // superseded; announce: log that its reconnect request went unanswered.
    void scheduleRetry(std::int32_t attemptId, bool announce);
    void sendFrame(std::span<const std::uint8_t> frame);
    // Sends the acknowledgements that still wait, on the current connection.
    void flushAcknowledgements();

    std::unique_ptr<INetSession> session_;
    std::string sessionGuid_;
    // The key stream of the session's key, which every frame's body starts
    // from; the key itself is not kept.
    std::optional<Rc4KeyStream> frameCipher_;
    bool isConnected_ = false;
    std::int32_t reconnectId_ = 0;
    std::string cacheIp_;
    std::int32_t cachePort_ = 0;
    bool isReconnecting_ = false;
    std::int32_t reconnectRetryCount_ = 0;
    NetMessageCache cacheData_;
    std::deque<std::pair<std::string, ResponseHandler>> responseList_;
    std::vector<std::uint8_t> sharedMemoryStream_;
    // Acknowledgements owed on the current connection and not sent yet: up to
    // kMaxDeferredAcknowledgements wait for the next frame sent, or the next
    // Run at the latest, so that an answer's acknowledgement and the request
    // that follows it leave in one write, one segment for the server to read
    // instead of two. Dropped when the connection ends.
    int pendingAcknowledgements_ = 0;
    // Timers and session callbacks (all on the main thread) watch it, so they
    // outlive no instance.
    LifeToken lifeToken_;
};

}  // namespace tideshell
