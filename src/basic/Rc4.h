#pragma once
// The standard RC4 stream cipher (no key-stream bytes discarded), applied in
// place. Shared by the bundle decoder and the wire protocol's body cipher.
#include <cstddef>
#include <cstdint>
#include <span>

namespace tideshell {

class Rc4 {
public:
    // Key scheduling over the whole key, repeated cyclically. An empty key
    // leaves the identity permutation.
    explicit Rc4(std::span<const std::uint8_t> key);
    // XORs the next key-stream bytes onto data.
    void Apply(std::span<std::uint8_t> data);

    // Keys afresh and deciphers buffer[index, index + length) in place.
    static void Apply(std::span<const std::uint8_t> key, std::span<std::uint8_t> buffer, std::size_t index,
                      std::size_t length);

private:
    std::uint32_t state_[256];
    std::uint8_t i_ = 0;
    std::uint8_t j_ = 0;
};

}  // namespace tideshell
