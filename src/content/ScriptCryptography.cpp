/*
 * Enciphers and deciphers byte buffers with a 16-bit running state seeded from the buffer's
 * length. Each byte is XORed with the state's high byte, then the cipher byte feeds the next
 * state, so both directions walk the same states.
 */
#include "content/ScriptCryptography.h"

#include <stdexcept>
#include <string>

#include "content/ContentCipherConstants.h"

namespace tideshell {
namespace {

std::uint32_t ParseConstant(const std::string& text) {
    const auto value = content_cipher::ParseSixteenBit(text);
    if (!value) throw std::logic_error("content cipher constant is not an unsigned 16-bit number: " + text);
    return *value;
}

}  // namespace

const std::string& ScriptCryptography::C1STR() { return content_cipher::MultiplierText(); }
const std::string& ScriptCryptography::C2STR() { return content_cipher::AddendText(); }

std::uint32_t ScriptCryptography::Multiplier() {
    // Parsed on the first call; if that throws, the static stays unset and the next call parses
    // again.
    static const std::uint32_t value = ParseConstant(C1STR());
    return value;
}

std::uint32_t ScriptCryptography::Addend() {
    static const std::uint32_t value = ParseConstant(C2STR());
    return value;
}

std::uint32_t ScriptCryptography::InitialState(std::uint64_t length) {
    // The modulus is 65535 here but 65536 in the per-byte steps; data already enciphered depends
    // on both.
    return static_cast<std::uint32_t>((std::uint64_t{Multiplier()} * length + Addend()) % 65535u);
}

Bytes ScriptCryptography::DecryptBytes(std::span<const std::uint8_t> cipherBytes) {
    const std::uint64_t m = Multiplier(), a = Addend();
    std::uint64_t s = InitialState(cipherBytes.size());
    Bytes plain(cipherBytes.size());
    for (std::size_t i = 0; i < cipherBytes.size(); ++i) {
        const std::uint8_t c = cipherBytes[i];
        // With s = 0x1234 the byte is XORed with 0x12.
        plain[i] = static_cast<std::uint8_t>(c ^ ((s >> 8) & 0xFF));
        s = (a + m * (s + c)) & 0xFFFF;
    }
    return plain;
}

Bytes ScriptCryptography::EncryptBytes(std::span<const std::uint8_t> plainBytes) {
    const std::uint64_t m = Multiplier(), a = Addend();
    std::uint64_t s = InitialState(plainBytes.size());
    Bytes cipher(plainBytes.size());
    for (std::size_t i = 0; i < plainBytes.size(); ++i) {
        const std::uint8_t c = static_cast<std::uint8_t>(plainBytes[i] ^ ((s >> 8) & 0xFF));
        cipher[i] = c;
        // Steps on c, not the plain byte, because DecryptBytes has only c when it starts a byte.
        s = (a + m * (s + c)) & 0xFFFF;
    }
    return cipher;
}

}  // namespace tideshell
