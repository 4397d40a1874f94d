#include "basic/Rc4.h"

#include <stdexcept>
#include <utility>

namespace tideshell {

Rc4::Rc4(std::span<const std::uint8_t> key) {
    for (int n = 0; n < 256; ++n) state_[n] = static_cast<std::uint8_t>(n);
    if (key.empty()) return;
    std::uint8_t j = 0;
    std::size_t k = 0;
    for (int n = 0; n < 256; ++n) {
        j = static_cast<std::uint8_t>(j + state_[n] + key[k]);
        std::swap(state_[n], state_[j]);
        if (++k == key.size()) k = 0;
    }
}

void Rc4::Apply(std::span<std::uint8_t> data) {
    std::uint8_t i = i_, j = j_;
    for (auto& byte : data) {
        i = static_cast<std::uint8_t>(i + 1);
        std::uint8_t si = state_[i];
        j = static_cast<std::uint8_t>(j + si);
        std::uint8_t sj = state_[j];
        state_[i] = sj;
        state_[j] = si;
        byte ^= state_[static_cast<std::uint8_t>(si + sj)];
    }
    i_ = i;
    j_ = j;
}

void Rc4::Apply(std::span<const std::uint8_t> key, std::span<std::uint8_t> buffer, std::size_t index,
                std::size_t length) {
    if (index > buffer.size() || length > buffer.size() - index) {
        throw std::out_of_range("RC4 range lies outside the buffer");
    }
    Rc4 cipher(key);
    cipher.Apply(buffer.subspan(index, length));
}

}  // namespace tideshell
