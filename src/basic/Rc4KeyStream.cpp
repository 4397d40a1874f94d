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
    for (; n < covered; ++n) p[n] ^= stream[n];
    if (covered == data.size()) return;
    Rc4 rest = afterPrefix_;
    rest.Apply(data.subspan(covered));
}

}  // namespace tideshell
