#pragma once
// The cipher of script packages: a byte-wise stream cipher driven by a 16-bit
// state that starts from the input length and advances with each cipher
// byte. Pure functions of their input; any thread.
#include <cstdint>
#include <span>
#include <string>

#include "content/Common.h"

namespace tideshell {

class ScriptCryptography {
public:
    // The multiplier and addend texts in force (see ContentCipherConstants.h).
    static const std::string& C1STR();
    static const std::string& C2STR();

    // Plain bytes of the same length.
    static Bytes DecryptBytes(std::span<const std::uint8_t> cipherBytes);
    // The inverse, used by the content pipeline.
    static Bytes EncryptBytes(std::span<const std::uint8_t> plainBytes);

    // The cipher constants parsed from their text (throws std::logic_error
    // when a constant is not an unsigned 16-bit decimal).
    static std::uint32_t Multiplier();
    static std::uint32_t Addend();
    // (m × n + a) mod 65535: the initial state for an input of n bytes.
    static std::uint32_t InitialState(std::uint64_t length);
};

}  // namespace tideshell
