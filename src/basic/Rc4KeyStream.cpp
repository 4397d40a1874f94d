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
    // The last few bytes in at most three steps: 4, 2 and 1 bytes.
    for (std::size_t step = 4; step > 0; step /= 2) {
        if (covered - n < step) continue;
        std::uint32_t word = 0, mask = 0;
        std::memcpy(&word, p + n, step);
        std::memcpy(&mask, stream + n, step);
        word ^= mask;
        std::memcpy(p + n, &word, step);
        n += step;
    }
    if (covered == data.size()) return;
    Rc4 rest = afterPrefix_;
    rest.Apply(data.subspan(covered));
}

}  // namespace tideshell
