#pragma once
// The cipher of asset bundle files: a 16-byte header of key material, then
// the bundle bytes enciphered with RC4 under a key derived from the payload
// length and the header. Pure functions of their inputs; any thread.
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "content/Common.h"

namespace tideshell {

class ABRCDECODER {
public:
    static constexpr std::size_t kHeaderSize = 16;
    using Header = std::array<std::uint8_t, kHeaderSize>;
    using Key = std::array<std::uint8_t, 16>;

    // The settings in force (see ContentCipherConstants.h): multiplier and
    // addend (the script cipher's) and the key template with {0} and {1}.
    static const std::string& C1STR();
    static const std::string& C2STR();
    static const std::string& FMTSTR();

    // Reads the file and returns its deciphered payload (file size − 16
    // bytes). Throws std::runtime_error when the file cannot be read or is
    // shorter than the header; the file is closed in every case.
    static Bytes Decode(const std::string& fullPath);
    // Deciphers a whole enciphered file held in memory; same rules.
    static Bytes DecodeBytes(std::span<const std::uint8_t> fileBytes);
    // The enciphered file for a payload under the given header (pipeline side).
    static Bytes Encode(const Header& header, std::span<const std::uint8_t> payload);

    // The RC4 key of a payload of payloadLength bytes under this header.
    static Key DeriveKey(std::uint64_t payloadLength, const Header& header);
    // Standard RC4 over buffer[index, index + length), in place.
    static void rc4_algorithm(std::span<const std::uint8_t> key, std::span<std::uint8_t> buffer, std::int32_t index,
                              std::int32_t length);
};

}  // namespace tideshell
