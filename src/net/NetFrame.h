#pragma once
// The wire frame shared by the client and the reference server, both ways:
//   int32 total length (little-endian, counts the whole frame)
//   uint8 control: bits 7-6 mark, bits 5-0 cipher flag
//   body by mark: 0 protocol message (name, 0x00, payload), 1 acknowledgement
//   (empty), 2 reconnect request (client) or answer (server), 3 unused.
// Builders and readers are pure functions over byte ranges; no state, any thread.
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "basic/Rc4KeyStream.h"

namespace tideshell {

// A frame that cannot be read. Whoever meets it ends the connection as a
// network error; the text is what the connection manager reports.
class NetProtocolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class NetFrameMark : std::uint8_t {
    Protocol = 0,
    Ack = 1,
    Reconnect = 2,
    Unused = 3,
};

class NetFrame {
public:
    static constexpr int kLengthFieldSize = 4;
    static constexpr int kHeaderSize = 5;
    // Upper bound of a frame's total length: a peer announcing more is not
    // speaking the protocol, and waiting for it would buffer without limit.
    static constexpr std::int32_t kMaxFrameLength = 64 * 1024 * 1024;
    static constexpr std::uint8_t kAckControl = 0x40;
    static constexpr std::uint8_t kReconnectControl = 0x80;
    static constexpr std::uint8_t kPlainProtocolControl = 0x00;
    static constexpr std::uint8_t kCipheredProtocolControl = 0x01;

    static NetFrameMark MarkOf(std::uint8_t control) { return static_cast<NetFrameMark>(control >> 6); }
    static int CipherFlagOf(std::uint8_t control) { return control & 0x3F; }

    // Little-endian, the wire's byte order; inline, as every frame's cutting
    // reads one.
    static void WriteInt32(std::uint8_t* at, std::int32_t value) {
        const auto bits = static_cast<std::uint32_t>(value);
        at[0] = static_cast<std::uint8_t>(bits);
        at[1] = static_cast<std::uint8_t>(bits >> 8);
        at[2] = static_cast<std::uint8_t>(bits >> 16);
        at[3] = static_cast<std::uint8_t>(bits >> 24);
    }
    static std::int32_t ReadInt32(const std::uint8_t* at) {
        const std::uint32_t bits = static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
                                   (static_cast<std::uint32_t>(at[2]) << 16) |
                                   (static_cast<std::uint32_t>(at[3]) << 24);
        return static_cast<std::int32_t>(bits);
    }

    // Each builder replaces the contents of out with one whole frame.
    // A protocol message is enciphered over its whole body when key is given.
    static void BuildProtocolFrame(std::vector<std::uint8_t>& out, std::string_view name,
                                   std::span<const std::uint8_t> payload,
                                   const std::vector<std::uint8_t>* key);
    // Appends one protocol message frame to out, enciphered when keyed is
    // given (the key stream generated once, sparing the key scheduling of
    // every frame).
    static void AppendProtocolFrame(std::vector<std::uint8_t>& out, std::string_view name,
                                    std::span<const std::uint8_t> payload, const Rc4KeyStream* keyed);
    static void BuildAckFrame(std::vector<std::uint8_t>& out);
    static void BuildReconnectRequest(std::vector<std::uint8_t>& out, std::string_view sessionId,
                                      std::int32_t receiveId, std::int32_t reconnectId);
    // remoteRecvId absent: the short 6-byte answer.
    static void BuildReconnectAnswer(std::vector<std::uint8_t>& out, std::int8_t errcode,
                                     std::optional<std::int32_t> remoteRecvId);

    struct ProtocolMessage {
        std::string_view name;                  // into the body
        std::span<const std::uint8_t> payload;  // into the body, may be empty
    };
    // body: the bytes after the control byte. Deciphers in place for flag 1.
    // Raises NetProtocolError with the connection manager's texts for a flag
    // other than 0 and 1, for flag 1 without key, and for a missing terminator.
    static ProtocolMessage ReadProtocolMessage(std::span<std::uint8_t> body, int cipherFlag,
                                               const std::vector<std::uint8_t>* key);
    // The same with the key's stream already generated. Inline: every
    // received message of a session passes through here.
    static ProtocolMessage ReadProtocolMessage(std::span<std::uint8_t> body, int cipherFlag,
                                               const Rc4KeyStream& keyed) {
        if (cipherFlag == 1) {
            keyed.Apply(body);
        } else if (cipherFlag != 0) {
            RejectCipherFlag(cipherFlag);
        }
        return SplitNameAndPayload(body);
    }

    struct ReconnectAnswer {
        std::int8_t errcode = 0;
        std::int32_t remoteRecvId = 0;
        bool lengthValid = true;  // false: neither 2 nor 6 bytes; remoteRecvId is 0
    };
    // frame: control byte first, without the length field (2 or 6 bytes).
    static ReconnectAnswer ReadReconnectAnswer(std::span<const std::uint8_t> frame);

    struct ReconnectRequest {
        std::string sessionId;
        std::int32_t receiveId = 0;
        std::int32_t reconnectId = 0;
    };
    // frame: control byte first, without the length field; nothing when shorter than 9 bytes.
    static std::optional<ReconnectRequest> ReadReconnectRequest(std::span<const std::uint8_t> frame);

private:
    [[noreturn]] static void RejectCipherFlag(int cipherFlag);
    [[noreturn]] static void RejectUnterminatedName(std::size_t bodySize);

    // The length of the name at the front of body, body.size() when it has
    // no terminating zero byte. Eight bytes a step: names are short, and a
    // byte loop or a library call each cost more than the scan itself.
    static std::size_t NameLength(std::span<const std::uint8_t> body) {
        const std::uint8_t* const bytes = body.data();
        const std::size_t size = body.size();
        std::size_t length = 0;
        if constexpr (std::endian::native == std::endian::little) {
            constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
            constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
            for (; length + 8 <= size; length += 8) {
                std::uint64_t word;
                std::memcpy(&word, bytes + length, 8);
                // The lowest flagged byte is the first zero byte of the word.
                const std::uint64_t zeros = (word - kOnes) & ~word & kHighs;
                if (zeros != 0) return length + static_cast<std::size_t>(std::countr_zero(zeros)) / 8;
            }
        }
        while (length < size && bytes[length] != 0) ++length;
        return length;
    }

    // body: already deciphered.
    static ProtocolMessage SplitNameAndPayload(std::span<std::uint8_t> body) {
        const std::size_t nameLength = NameLength(body);
        if (nameLength == body.size()) RejectUnterminatedName(body.size());
        ProtocolMessage message;
        message.name = std::string_view(reinterpret_cast<const char*>(body.data()), nameLength);
        message.payload = std::span<const std::uint8_t>(body.data() + nameLength + 1, body.size() - nameLength - 1);
        return message;
    }
};

}  // namespace tideshell
