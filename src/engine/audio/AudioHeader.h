#pragma once
// Sound file headers (WAV, Ogg Vorbis, MP3) read for length, channels and
// sample rate; samples are never decoded (the headless engine plays
// nothing). Every length field is checked against the bytes present.
#include <cstdint>
#include <span>

namespace engine {

struct AudioInfo {
    float length = 0;  // seconds
    int channels = 0;
    int frequency = 0;  // samples per second
};

// Throws std::runtime_error for anything else or a damaged header.
AudioInfo ReadAudioInfo(std::span<const std::uint8_t> bytes);

}  // namespace engine
