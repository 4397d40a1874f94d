#pragma once
// The fixed pair of the reversible text scrambler offered to the scripts
// (NetHelper and EngineHelper answer identical results, so both read these).
// Key stream: k = (k * kTextScramblerMultiplier + kTextScramblerIncrement) mod 65536,
// advanced before each byte; the byte is XORed with the low 8 bits of k.
// Changing either value breaks every text already scrambled by a peer.
#include <cstdint>

namespace tideshell {

inline constexpr std::uint16_t kTextScramblerMultiplier = 28597;  // = 1 mod 4: full period modulo 2^16
inline constexpr std::uint16_t kTextScramblerIncrement = 13849;   // odd: full period modulo 2^16

}  // namespace tideshell
