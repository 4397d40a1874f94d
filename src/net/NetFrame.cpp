/*
 * Writes and reads the connection's frames: a 4-byte length that counts the whole frame, itself
 * included, then a control byte, then the content. The builders produce complete frames, while the
 * reconnect readers take them from the control byte on, so their offsets and sizes are 4 smaller.
 * A protocol message's body is name, zero byte and payload, and only that part is ever ciphered.
 */
#include "net/NetFrame.h"

#include <cstring>

namespace tideshell {

namespace {

// Appends one frame to out with its body plain and returns the body, for a
// cipher to go over when the frame is marked ciphered.
std::span<std::uint8_t> AppendFrame(std::vector<std::uint8_t>& out, std::string_view name,
                                    std::span<const std::uint8_t> payload, bool ciphered) {
    const std::size_t start = out.size();
    // A 2-byte name with 3 payload bytes gives 5 + 2 + 1 + 3 = 11.
    const std::size_t total = NetFrame::kHeaderSize + name.size() + 1 + payload.size();
    out.resize(start + total);
    // Taken after the resize, which may move the storage.
    std::uint8_t* const frame = out.data() + start;
    NetFrame::WriteInt32(frame, static_cast<std::int32_t>(total));
    frame[4] = ciphered ? NetFrame::kCipheredProtocolControl : NetFrame::kPlainProtocolControl;
    std::memcpy(frame + NetFrame::kHeaderSize, name.data(), name.size());
    // This zero marks where the name ends for the reader, so the name itself must not contain one.
    frame[NetFrame::kHeaderSize + name.size()] = 0;
    if (!payload.empty()) std::memcpy(frame + NetFrame::kHeaderSize + name.size() + 1, payload.data(), payload.size());
    // The span points into out and is valid only until out grows again.
    return std::span<std::uint8_t>(frame + NetFrame::kHeaderSize, total - NetFrame::kHeaderSize);
}

}  // namespace

void NetFrame::BuildProtocolFrame(std::vector<std::uint8_t>& out, std::string_view name,
                                  std::span<const std::uint8_t> payload, const std::vector<std::uint8_t>* key) {
    out.clear();
    const auto body = AppendFrame(out, name, payload, key != nullptr);
    // A new cipher for each frame starts the key stream afresh, so a frame deciphers without those
    // before it.
    if (key) Rc4(*key).Apply(body);
}

// Unlike BuildProtocolFrame this keeps what out already holds, so several frames can be gathered
// in one buffer. A null keyed leaves the body plain.
void NetFrame::AppendProtocolFrame(std::vector<std::uint8_t>& out, std::string_view name,
                                   std::span<const std::uint8_t> payload, const Rc4KeyStream* keyed) {
    const auto body = AppendFrame(out, name, payload, keyed != nullptr);
    if (keyed) keyed->Apply(body);
}

void NetFrame::BuildAckFrame(std::vector<std::uint8_t>& out) {
    out.resize(kHeaderSize);
    WriteInt32(out.data(), kHeaderSize);
    out[4] = kAckControl;
}

void NetFrame::BuildReconnectRequest(std::vector<std::uint8_t>& out, std::string_view sessionId,
                                     std::int32_t receiveId, std::int32_t reconnectId) {
    // 13 is the 5-byte header plus two 4-byte counters. An 8-byte session id gives 21, with the
    // counters at 13 and 17.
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
    // 6 bytes hold header and error code; the optional count adds 4. ReadReconnectAnswer tells the
    // two forms apart by size alone.
    out.resize(remoteRecvId ? 10 : 6);
    WriteInt32(out.data(), static_cast<std::int32_t>(out.size()));
    out[4] = kReconnectControl;
    out[5] = static_cast<std::uint8_t>(errcode);
    if (remoteRecvId) WriteInt32(out.data() + 6, *remoteRecvId);
}

void NetFrame::RejectCipherFlag(int cipherFlag) {
    throw NetProtocolError("不支持的协议加密方式：" + std::to_string(cipherFlag));
}

void NetFrame::RejectUnterminatedName(std::size_t bodySize) {
    throw NetProtocolError("解析协议名称出错：\nthe protocol name has no terminating zero byte (" +
                           std::to_string(bodySize) + " body bytes)");
}

NetFrame::ProtocolMessage NetFrame::ReadProtocolMessage(std::span<std::uint8_t> body, int cipherFlag,
                                                        const std::vector<std::uint8_t>* key) {
    if (cipherFlag == 1) {
        if (!key) throw NetProtocolError("ciphered protocol message received while no session key is set");
        // Deciphers in place, so the same body must not be passed here twice.
        Rc4::Apply(*key, body, 0, body.size());
    } else if (cipherFlag != 0) {
        // This throws, so a body with an unknown flag never reaches the split.
        RejectCipherFlag(cipherFlag);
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
        // The error code read above stays set, so callers have to look at lengthValid as well.
        answer.lengthValid = false;
    }
    return answer;
}

std::optional<NetFrame::ReconnectRequest> NetFrame::ReadReconnectRequest(std::span<const std::uint8_t> frame) {
    if (frame.size() < 9) return std::nullopt;
    // The id's length is not sent but follows from the size: the 21-byte request arrives here as
    // 17, and 17 - 9 = 8. Exactly 9 bytes mean an empty id.
    const std::size_t idLength = frame.size() - 9;
    ReconnectRequest request;
    request.sessionId.assign(reinterpret_cast<const char*>(frame.data() + 1), idLength);
    request.receiveId = ReadInt32(frame.data() + 1 + idLength);
    request.reconnectId = ReadInt32(frame.data() + 5 + idLength);
    return request;
}

}  // namespace tideshell
