#include "basic/Rc4KeyStream.h"

#include <algorithm>
#include <cstring>

namespace tideshell {

Rc4KeyStream::Rc4KeyStream(std::span<const std::uint8_t> key) : prefix_(kPrefixBytes, 0), afterPrefix_(key) {
    afterPrefix_.Apply(prefix_);
}

void Rc4KeyStream::Apply(std::span<std::uint8_t> data) const {
    const std::size_t covered = std::min(data.size(), prefix_.size());
    std::uint8_t* p = data.data();
    const std::uint8_t* stream = prefix_.data();
    std::size_t n = 0;
    for (; n + 8 <= covered; n += 8) {
        std::uint64_t word, mask;
        std::memcpy(&word, p + n, 8);
        std::memcpy(&mask, stream + n, 8);
        word ^= mask;
        std::memcpy(p + n, &word, 8);
    }
    // The last few bytes in at most three steps: 4, 2 and 1 bytes, each of
    // a fixed size so that it is one load, XOR and store.
    if (covered - n >= 4) {
        std::uint32_t word, mask;
        std::memcpy(&word, p + n, 4);
        std::memcpy(&mask, stream + n, 4);
        word ^= mask;
        std::memcpy(p + n, &word, 4);
        n += 4;
    }
    if (covered - n >= 2) {
        std::uint16_t word, mask;
        std::memcpy(&word, p + n, 2);
        std::memcpy(&mask, stream + n, 2);
        word = static_cast<std::uint16_t>(word ^ mask);
        std::memcpy(p + n, &word, 2);
        n += 2;
    }
    if (covered - n >= 1) {
        p[n] ^= stream[n];
        ++n;
    }
    if (covered == data.size()) return;
    Rc4 rest = afterPrefix_;
    rest.Apply(data.subspan(covered));
}

}  // namespace tideshell
