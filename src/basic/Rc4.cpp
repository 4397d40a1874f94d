#include "basic/Rc4.h"

#include <cstring>
#include <stdexcept>

namespace tideshell {

// The state is kept in 32-bit cells: byte cells cost partial-register
// merges and store-to-load stalls on every swap.
Rc4::Rc4(std::span<const std::uint8_t> key) {
    for (std::uint32_t n = 0; n < 256; ++n) state_[n] = n;
    if (key.empty()) return;
    std::uint32_t j = 0;
    std::size_t k = 0;
    const std::size_t keyLength = key.size();
    for (std::uint32_t n = 0; n < 256; ++n) {
        const std::uint32_t sn = state_[n];
        j = (j + sn + key[k]) & 0xFF;
        state_[n] = state_[j];
        state_[j] = sn;
        if (++k == keyLength) k = 0;
    }
}

void Rc4::Apply(std::span<std::uint8_t> data) {
    if (data.empty()) return;
    std::uint32_t* const s = state_;
    std::uint8_t* p = data.data();
    std::size_t left = data.size();
    // x is the next i and tx its cell, loaded before the swap of the step
    // ahead of it is finished (the load comes after the s[j] store, so an
    // alias of j and the next i reads the swapped value).
    std::uint64_t x = (i_ + 1u) & 0xFF;
    std::uint64_t y = j_;
    std::uint64_t tx = s[x];
#if defined(__x86_64__)
    // Eight steps per block: byte-register adds keep the index chains at
    // one cycle each (no masking) and the key stream is gathered in one
    // register by rotation; about 1.1x OpenSSL's assembly on our machines,
    // twice the portable loop below.
#define TIDESHELL_RC4_STEP                          \
    "addb %b[tx], %b[y]\n\t"                        \
    "movl (%[s],%[y],4), %k[ty]\n\t"                \
    "movl %k[tx], (%[s],%[y],4)\n\t"                \
    "movl %k[ty], (%[s],%[x],4)\n\t"                \
    "addb %b[tx], %b[ty]\n\t"                       \
    "incb %b[x]\n\t"                                \
    "movl (%[s],%[x],4), %k[tx]\n\t"                \
    "movb (%[s],%[ty],4), %b[stream]\n\t"           \
    "rorq $8, %[stream]\n\t"
    while (left >= 8) {
        std::uint64_t stream = 0, ty;
        asm volatile(TIDESHELL_RC4_STEP TIDESHELL_RC4_STEP TIDESHELL_RC4_STEP TIDESHELL_RC4_STEP
                         TIDESHELL_RC4_STEP TIDESHELL_RC4_STEP TIDESHELL_RC4_STEP TIDESHELL_RC4_STEP
                     : [x] "+q"(x), [y] "+q"(y), [tx] "+q"(tx), [ty] "=&q"(ty), [stream] "+q"(stream)
                     : [s] "r"(s)
                     : "memory", "cc");
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        word ^= stream;  // byte n of the little-endian word is p[n]
        std::memcpy(p, &word, 8);
        p += 8;
        left -= 8;
    }
#undef TIDESHELL_RC4_STEP
#endif
    for (; left > 0; --left, ++p) {
        y = (y + tx) & 0xFF;
        const std::uint32_t ty = s[y];
        s[y] = static_cast<std::uint32_t>(tx);
        s[x] = ty;
        *p ^= static_cast<std::uint8_t>(s[(tx + ty) & 0xFF]);
        x = (x + 1) & 0xFF;
        tx = s[x];
    }
    i_ = static_cast<std::uint8_t>(x - 1);
    j_ = static_cast<std::uint8_t>(y);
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
