// Headers of sound files from the resources and content packages.
#include <cstdint>
#include <span>
#include <stdexcept>

#include "engine/audio/AudioHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const engine::AudioInfo info = engine::ReadAudioInfo(std::span<const std::uint8_t>(data, size));
        if (!(info.length >= 0)) __builtin_trap();
    } catch (const std::runtime_error&) {
    }
    return 0;
}
