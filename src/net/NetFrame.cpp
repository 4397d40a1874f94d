#include "net/NetFrame.h"

#include <cstring>

namespace tideshell {

namespace {

// Appends one frame to out. cipher: freshly keyed, consumed by the body;
// nothing for a plain frame.
void AppendFrame(std::vector<std::uint8_t>& out, std::string_view name, std::span<const std::uint8_t> payload,
                 Rc4* cipher) {
    const std::size_t start = out.size();
    const std::size_t total = NetFrame::kHeaderSize + name.size() + 1 + payload.size();
    out.resize(start + total);
    std::uint8_t* const frame = out.data() + start;
    frame[4] = cipher ? NetFrame::kCipheredProtocolControl : NetFrame::kPlainProtocolControl;
    std::memcpy(frame + NetFrame::kHeaderSize, name.data(), name.size());
    frame[NetFrame::kHeaderSize + name.size()] = 0;
    if (!payload.empty()) std::memcpy(frame + NetFrame::kHeaderSize + name.size() + 1, payload.data(), payload.size());
    if (cipher) cipher->Apply(std::span<std::uint8_t>(frame + NetFrame::kHeaderSize, total - NetFrame::kHeaderSize));
    // The length goes in last, once the body's size is final.
    NetFrame::WriteInt32(frame, static_cast<std::int32_t>(total));
}

void CheckCipherFlag(int cipherFlag, bool hasKey) {
    if (cipherFlag == 1) {
        if (!hasKey) throw NetProtocolError("ciphered protocol message received while no session key is set");
    } else if (cipherFlag != 0) {
        throw NetProtocolError("不支持的协议加密方式：" + std::to_string(cipherFlag));
    }
}

// body: already deciphered.
NetFrame::ProtocolMessage SplitNameAndPayload(std::span<std::uint8_t> body) {
    // Names are short: a plain scan beats a library call per message.
    std::size_t nameLength = 0;
    while (nameLength < body.size() && body[nameLength] != 0) ++nameLength;
    if (nameLength == body.size()) {
        throw NetProtocolError("解析协议名称出错：\nthe protocol name has no terminating zero byte (" +
                               std::to_string(body.size()) + " body bytes)");
    }
    NetFrame::ProtocolMessage message;
    message.name = std::string_view(reinterpret_cast<const char*>(body.data()), nameLength);
    message.payload = std::span<const std::uint8_t>(body.data() + nameLength + 1, body.size() - nameLength - 1);
    return message;
}

}  // namespace

void NetFrame::WriteInt32(std::uint8_t* at, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    at[0] = static_cast<std::uint8_t>(bits);
    at[1] = static_cast<std::uint8_t>(bits >> 8);
    at[2] = static_cast<std::uint8_t>(bits >> 16);
    at[3] = static_cast<std::uint8_t>(bits >> 24);
}

std::int32_t NetFrame::ReadInt32(const std::uint8_t* at) {
    const std::uint32_t bits = static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
                               (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
    return static_cast<std::int32_t>(bits);
}

void NetFrame::BuildProtocolFrame(std::vector<std::uint8_t>& out, std::string_view name,
                                  std::span<const std::uint8_t> payload, const std::vector<std::uint8_t>* key) {
    out.clear();
    if (!key) {
        AppendFrame(out, name, payload, nullptr);
        return;
    }
    Rc4 cipher(*key);
    AppendFrame(out, name, payload, &cipher);
}

void NetFrame::AppendProtocolFrame(std::vector<std::uint8_t>& out, std::string_view name,
                                   std::span<const std::uint8_t> payload, const Rc4* keyed) {
    if (!keyed) {
        AppendFrame(out, name, payload, nullptr);
        return;
    }
    Rc4 cipher = *keyed;
    AppendFrame(out, name, payload, &cipher);
}

void NetFrame::BuildAckFrame(std::vector<std::uint8_t>& out) {
    out.resize(kHeaderSize);
    WriteInt32(out.data(), kHeaderSize);
    out[4] = kAckControl;
}

void NetFrame::BuildReconnectRequest(std::vector<std::uint8_t>& out, std::string_view sessionId,
                                     std::int32_t receiveId, std::int32_t reconnectId) {
    const std::size_t total = 13 + sessionId.size();
    out.resize(total);
    WriteInt32(out.data(), static_cast<std::int32_t>(total));
    out[4] = kReconnectControl;
    std::memcpy(out.data() + kHeaderSize, sessionId.data(), sessionId.size());
    WriteInt32(out.data() + kHeaderSize + sessionId.size(), receiveId);
    WriteInt32(out.data() + kHeaderSize + sessionId.size() + 4, reconnectId);
}

void NetFrame::BuildReconnectAnswer(std::vector<std::uint8_t>& out, std::int8_t errcode,
                                    std::optional<std::int32_t> remoteRecvId) {
    out.resize(remoteRecvId ? 10 : 6);
    WriteInt32(out.data(), static_cast<std::int32_t>(out.size()));
    out[4] = kReconnectControl;
    out[5] = static_cast<std::uint8_t>(errcode);
    if (remoteRecvId) WriteInt32(out.data() + 6, *remoteRecvId);
}

NetFrame::ProtocolMessage NetFrame::ReadProtocolMessage(std::span<std::uint8_t> body, int cipherFlag,
                                                        const std::vector<std::uint8_t>* key) {
    CheckCipherFlag(cipherFlag, key != nullptr);
    if (cipherFlag == 1) Rc4::Apply(*key, body, 0, body.size());
    return SplitNameAndPayload(body);
}

NetFrame::ProtocolMessage NetFrame::ReadProtocolMessage(std::span<std::uint8_t> body, int cipherFlag,
                                                        const Rc4& keyed) {
    CheckCipherFlag(cipherFlag, true);
    if (cipherFlag == 1) {
        alignas(64) Rc4 cipher = keyed;  // see NetComponent::frameCipher_
        cipher.Apply(body);
    }
    return SplitNameAndPayload(body);
}

NetFrame::ReconnectAnswer NetFrame::ReadReconnectAnswer(std::span<const std::uint8_t> frame) {
    ReconnectAnswer answer;
    // A frame too short to hold the error code reads as code 0 with no count,
    // which the connection manager treats as a rejection.
    if (frame.size() >= 2) answer.errcode = static_cast<std::int8_t>(frame[1]);
    if (frame.size() == 6) {
        answer.remoteRecvId = ReadInt32(frame.data() + 2);
    } else if (frame.size() != 2) {
        answer.lengthValid = false;
    }
    return answer;
}

std::optional<NetFrame::ReconnectRequest> NetFrame::ReadReconnectRequest(std::span<const std::uint8_t> frame) {
    if (frame.size() < 9) return std::nullopt;
    const std::size_t idLength = frame.size() - 9;
    ReconnectRequest request;
    request.sessionId.assign(reinterpret_cast<const char*>(frame.data() + 1), idLength);
    request.receiveId = ReadInt32(frame.data() + 1 + idLength);
    request.reconnectId = ReadInt32(frame.data() + 5 + idLength);
    return request;
}

}  // namespace tideshell
