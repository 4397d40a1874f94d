// WAV headers of sound files from the resources and content packages.
#include <cstdint>
#include <span>

#include "engine/audio/AudioClip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    if (auto length = engine::AudioClip::WavLength(bytes))
        if (!(*length >= 0)) __builtin_trap();
    return 0;
}
