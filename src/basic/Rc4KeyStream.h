#pragma once
// RC4 for a protocol whose every message starts from the freshly keyed state:
// each message is XORed with the same key-stream prefix, so the prefix is
// generated once per key and a message costs one XOR pass instead of a copy
// of the cipher state and a run of the cipher. Messages longer than the
// prefix go on from a copy of the state where the prefix ends.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "basic/Rc4.h"

namespace tideshell {

class Rc4KeyStream {
public:
    // Covers the usual protocol message, a 4 KB payload with its name.
    static constexpr std::size_t kPrefixBytes = 8192;

    explicit Rc4KeyStream(std::span<const std::uint8_t> key);

    // Enciphers or deciphers one message in place, as Rc4(key).Apply(data)
    // would.
    void Apply(std::span<std::uint8_t> data) const;

private:
    std::vector<std::uint8_t> prefix_;
    Rc4 afterPrefix_;
};

}  // namespace tideshell
