#include "net/NetComponent.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "basic/Rc4.h"
#include "engine/Log.h"
#include "net/NetFrame.h"
#include "net/NetSessionImpl.h"
#include "tasks/TimerCore.h"

namespace tideshell {

namespace {

constexpr std::uint8_t kAckFrame[NetFrame::kHeaderSize] = {NetFrame::kHeaderSize, 0, 0, 0, NetFrame::kAckControl};

void AppendAcknowledgements(std::vector<std::uint8_t>& out, int count) {
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(count) * sizeof kAckFrame);
    for (std::size_t at = start; at < out.size(); at += sizeof kAckFrame) {
        std::memcpy(out.data() + at, kAckFrame, sizeof kAckFrame);
    }
}

// Error and reconnect events are raised in the middle of the connection's
// state changes; a failing subscriber (a script error) is logged so that the
// change still completes instead of leaving the manager half way.
template <class Event, class... Args>
void RaiseGuarded(const Event& event, const Args&... args) {
    try {
        event.Raise(args...);
    } catch (const std::exception& e) {
        engine::Log::Exception(e);
    }
}

}  // namespace

void NetComponent::Init() {
    AttachSession(std::make_unique<NetSessionImpl>());
}

void NetComponent::AttachSession(std::unique_ptr<INetSession> session) {
    cleanup();
    session_ = std::move(session);
    // The session raises and delivers only from its Run, which runs inside
    // ours, so this instance, as receiver and in the handler, never
    // outlives it.
    session_->SetRecvDataReceiver(this);
    session_->SubscribeNetErrorEvent([this](const std::string& message) { onSessionError(message); });
}

void NetComponent::UnInit() {
    ClearEvents();
    cleanup();
    session_.reset();
}

void NetComponent::cleanup() {
    if (session_) session_->Disconnect();
    pendingAcknowledgements_ = 0;
    isConnected_ = false;
    isReconnecting_ = false;
    reconnectRetryCount_ = 0;
    sessionGuid_.clear();
    frameCipher_.reset();
    cacheData_.Clear();
    responseList_.clear();
}

void NetComponent::Connect(const std::string& ip, int port, int timeoutInMillionSeconds, ConnectCallback callback) {
    if (isReconnecting_) RaiseGuarded(NetReconnectEvent, 2);
    // The connection being left owes them; they leave before it closes.
    flushAcknowledgements();
    cleanup();
    cacheIp_ = ip;
    cachePort_ = port;
    ++reconnectId_;
    const LifeToken::Handle alive = lifeToken_.Watch();
    session_->Connect(ip, port, timeoutInMillionSeconds,
                      [this, alive, callback = std::move(callback)](bool connected) {
                          if (!alive.Alive()) return;
                          isConnected_ = connected;
                          if (callback) callback(connected);
                      });
}

void NetComponent::Disconnect() {
    if (isReconnecting_) RaiseGuarded(NetReconnectEvent, 2);
    // Left on purpose, the connection still gets what it is owed: the
    // session lets queued bytes leave before it closes the socket.
    flushAcknowledgements();
    cleanup();
}

void NetComponent::SetEncryptProtocolKey(const std::string& sessionGuid, std::vector<std::uint8_t> encryptKey) {
    sessionGuid_ = sessionGuid;
    frameCipher_.emplace(encryptKey);
}

void NetComponent::Send(std::string_view protocolName, Payload pbContent) {
    // During a reconnect the frame waits in the cache and leaves with the
    // resend once the server has answered. Outside one, a refusal (no
    // connection) is fine too: the frame stays cached. Acknowledgements
    // still owed go in front of the frame, in the same write (none are owed
    // during a reconnect).
    sharedMemoryStream_.clear();
    AppendAcknowledgements(sharedMemoryStream_, pendingAcknowledgements_);
    const auto frameStart = static_cast<std::ptrdiff_t>(sharedMemoryStream_.size());
    NetFrame::AppendProtocolFrame(sharedMemoryStream_, protocolName, pbContent, frameCipher_ ? &*frameCipher_ : nullptr);
    cacheData_.AddMessageToQueue(
        std::vector<std::uint8_t>(sharedMemoryStream_.begin() + frameStart, sharedMemoryStream_.end()));
    if (isReconnecting_) return;
    pendingAcknowledgements_ = 0;
    sendFrame(sharedMemoryStream_);
}

void NetComponent::SendRequest(std::string_view protocolName, Payload pbContent, ResponseHandler handler) {
    if (protocolName.size() < 4 || !protocolName.ends_with("Req")) {
        throw std::invalid_argument("SendRequest协议名称错误：" + std::string(protocolName));
    }
    if (!isConnected_) {
        if (handler) handler(std::nullopt);
        return;
    }
    Send(protocolName, pbContent);
    std::string answerName(protocolName.substr(0, protocolName.size() - 3));
    answerName += "Ack";
    responseList_.emplace_back(std::move(answerName), std::move(handler));
}

void NetComponent::ClearResponseByGroup(std::string_view groupName) {
    std::erase_if(responseList_, [groupName](const auto& entry) { return entry.first.starts_with(groupName); });
}

void NetComponent::ClearEvents() {
    RecvNtfEvent.Clear();
    NetErrorEvent.Clear();
    NetReconnectEvent.Clear();
}

void NetComponent::Run() {
    if (!session_) return;
    flushAcknowledgements();
    session_->Run();
}

void NetComponent::Rc4Algorithm(std::span<const std::uint8_t> key, std::span<std::uint8_t> buffer, int index,
                                int length) {
    if (index < 0 || length < 0) throw std::out_of_range("RC4 range lies outside the buffer");
    Rc4::Apply(key, buffer, static_cast<std::size_t>(index), static_cast<std::size_t>(length));
}

void NetComponent::sendFrame(std::span<const std::uint8_t> frame) {
    session_->Send(frame, 0, static_cast<int>(frame.size()));
}

void NetComponent::flushAcknowledgements() {
    if (pendingAcknowledgements_ == 0) return;
    sharedMemoryStream_.clear();
    AppendAcknowledgements(sharedMemoryStream_, pendingAcknowledgements_);
    pendingAcknowledgements_ = 0;
    sendFrame(sharedMemoryStream_);
}

void NetComponent::OnRecvData(std::span<std::uint8_t> buffer, int index, int length) {
    onReceiveData(buffer, index, length);
}

void NetComponent::onReceiveData(std::span<std::uint8_t> buffer, int index, int length) {
    if (length == 0 || !isConnected_) return;
    const std::uint8_t control = buffer[static_cast<std::size_t>(index)];
    // Protocol messages are nearly all the frames; the rest are handled
    // apart, so this step stays a few instructions.
    if (NetFrame::MarkOf(control) == NetFrameMark::Protocol) {
        onReceiveNormalPBMessage(
            buffer.subspan(static_cast<std::size_t>(index) + 1, static_cast<std::size_t>(length) - 1),
            NetFrame::CipherFlagOf(control));
        return;
    }
    onReceiveControlFrame(buffer.subspan(static_cast<std::size_t>(index), static_cast<std::size_t>(length)));
}

void NetComponent::onReceiveControlFrame(std::span<const std::uint8_t> frame) {
    switch (NetFrame::MarkOf(frame[0])) {
    case NetFrameMark::Reconnect: {
        const auto answer = NetFrame::ReadReconnectAnswer(frame);
        if (!answer.lengthValid) {
            engine::Log::Error("接收重连应答消息的包体长度错误:" + std::to_string(frame.size() - 1));
        }
        if (!isReconnecting_) {
            // A peer answering a request never made is not speaking the
            // protocol: the connection ends as a network error.
            const std::string message = "非重连状态下收到重连回应包！";
            engine::Log::Error(message);
            throw NetProtocolError(message);
        }
        onReceiveReconnectAck(answer.errcode, answer.remoteRecvId);
        break;
    }
    case NetFrameMark::Ack:
        cacheData_.PopMessageQueue();
        break;
    case NetFrameMark::Unused: {
        // No frame of this mark exists: what follows cannot be trusted to
        // be framed either, so the connection ends as a network error.
        const std::string message = "不支持的控制标记：" + std::to_string(static_cast<int>(NetFrameMark::Unused));
        engine::Log::Error(message);
        throw NetProtocolError(message);
    }
    case NetFrameMark::Protocol:
        break;
    }
}

void NetComponent::onReceiveNormalPBMessage(std::span<std::uint8_t> body, int cipherFlag) {
    NetFrame::ProtocolMessage message;
    // Acknowledged and counted whether it can be read or not: the server
    // counted it as sent, and a frame left uncounted would be resent after
    // every reconnect, to be dropped again.
    // A burst's are not held back: they would keep the server holding its
    // frames, and the next frame sent would queue behind all of them.
    if (++pendingAcknowledgements_ > kMaxDeferredAcknowledgements) flushAcknowledgements();
    cacheData_.AddReceiveCount();
    try {
        message = frameCipher_ ? NetFrame::ReadProtocolMessage(body, cipherFlag, *frameCipher_)
                               : NetFrame::ReadProtocolMessage(body, cipherFlag, nullptr);
    } catch (const NetProtocolError& e) {
        // An unknown cipher flag, a ciphered message while no key is set,
        // or a name without its terminator: the frame is dropped; the
        // stream around it is intact.
        engine::Log::Error(e.what());
        return;
    }
    // Most messages are notifications, with no request waiting.
    if (!responseList_.empty() && answerPendingRequest(message)) return;
    try {
        RecvNtfEvent.Raise(message.name, message.payload);
    } catch (const std::exception& e) {
        logMessageFailure(message.name, e);
    }
}

bool NetComponent::answerPendingRequest(const NetFrame::ProtocolMessage& message) {
    const auto pending = std::find_if(responseList_.begin(), responseList_.end(),
                                      [&message](const auto& entry) { return entry.first == message.name; });
    if (pending == responseList_.end()) return false;
    ResponseHandler handler = std::move(pending->second);
    responseList_.erase(pending);
    try {
        if (handler) handler(message.payload);
    } catch (const std::exception& e) {
        logMessageFailure(message.name, e);
    }
    return true;
}

void NetComponent::logMessageFailure(std::string_view name, const std::exception& failure) {
    engine::Log::Error("接收协议[" + std::string(name) + "]时遇到异常：\n" + failure.what());
}

void NetComponent::onSessionError(const std::string& message) {
    if (isReconnecting_) {
        engine::Log::Info("重连过程中发生网络错误，尝试重试...");
        _performReconnectImpl();
    } else {
        engine::Log::Info("网络错误：" + message + " 尝试重连...");
        _performReconnect();
    }
}

void NetComponent::TryReconnect() {
    if (isReconnecting_) return;
    engine::Log::Info("心跳超时，尝试重连...");
    _performReconnect();
}

void NetComponent::NotifyUserLogout() {
    if (!isReconnecting_) return;
    RaiseGuarded(NetReconnectEvent, 2);
    cleanup();
    RaiseGuarded(NetErrorEvent, "");
}

void NetComponent::_performReconnect() {
    if (isReconnecting_) return;
    if (sessionGuid_.empty()) {
        engine::Log::Error("会话Guid为空，当前阶段不支持重连，尝试断开...");
        cleanup();
        RaiseGuarded(NetErrorEvent, "与服务器断开连接");
        return;
    }
    RaiseGuarded(NetReconnectEvent, 1);
    isReconnecting_ = true;
    reconnectRetryCount_ = 0;
    _performReconnectImpl();
}

void NetComponent::_performReconnectImpl() {
    if (reconnectRetryCount_ >= kMaxReconnectAttempts) {
        engine::Log::Error("建立连接失败，重连次数已达上限，尝试断开...");
        RaiseGuarded(NetReconnectEvent, 2);
        cleanup();
        RaiseGuarded(NetErrorEvent, "与服务器多次重连失败，请检查本地网络设置。");
        return;
    }
    ++reconnectRetryCount_;
    engine::Log::Info("正在尝试第" + std::to_string(reconnectRetryCount_) + "次重连... " + cacheIp_ + ":" +
                      std::to_string(cachePort_));
    // Owed on the connection being left, and needed by no other: the
    // reconnect request's receive count tells the server what arrived, and
    // on the next connection they would trim frames it must still hold.
    pendingAcknowledgements_ = 0;
    ++reconnectId_;
    const std::int32_t attemptId = reconnectId_;
    const LifeToken::Handle alive = lifeToken_.Watch();
    session_->Connect(cacheIp_, cachePort_, kReconnectTimeoutMilliseconds, [this, alive, attemptId](bool connected) {
        if (alive.Alive()) onReconnectConnected(attemptId, connected);
    });
}

void NetComponent::onReconnectConnected(std::int32_t attemptId, bool connected) {
    if (!connected) {
        engine::Log::Info("建立连接失败");
        scheduleRetry(attemptId, false);
        return;
    }
    engine::Log::Info("连接建立成功，发送重连请求...");
    NetFrame::BuildReconnectRequest(sharedMemoryStream_, sessionGuid_, cacheData_.GetReceiveId(), reconnectId_);
    sendFrame(sharedMemoryStream_);
    scheduleRetry(attemptId, true);
}

void NetComponent::scheduleRetry(std::int32_t attemptId, bool announce) {
    const LifeToken::Handle alive = lifeToken_.Watch();
    TimerCore::ScheduleOnce(kReconnectWaitSeconds, [this, alive, attemptId, announce] {
        if (!alive.Alive() || !isReconnecting_ || reconnectId_ != attemptId) return;
        if (announce) engine::Log::Info("检测到未收到重连回应，这里进行重试...");
        _performReconnectImpl();
    });
}

void NetComponent::onReceiveReconnectAck(int errcode, std::int32_t remoteRecvId) {
    if (errcode != 0 || remoteRecvId == 0) {
        engine::Log::Error("重连被拒绝 errcode:" + std::to_string(errcode) +
                           " remoteRecvId:" + std::to_string(remoteRecvId));
        RaiseGuarded(NetReconnectEvent, 2);
        cleanup();
        RaiseGuarded(NetErrorEvent, "网络恢复失败，错误码：" + std::to_string(errcode));
        return;
    }
    std::vector<std::vector<std::uint8_t>> missing;
    if (!cacheData_.AdaptRemote(remoteRecvId, missing)) {
        engine::Log::Error("重连失败，由于本地消息缓存队列无法匹配服务端 remoteRecvId:" + std::to_string(remoteRecvId) +
                           " sendId:" + std::to_string(cacheData_.SendId()) +
                           " queue:" + std::to_string(cacheData_.MessageQueueCount()));
        RaiseGuarded(NetReconnectEvent, 2);
        cleanup();
        RaiseGuarded(NetErrorEvent, "网络恢复失败");
        return;
    }
    engine::Log::Info("重连成功");
    isReconnecting_ = false;
    RaiseGuarded(NetReconnectEvent, 2);
    for (const auto& frame : missing) sendFrame(frame);
}

}  // namespace tideshell
