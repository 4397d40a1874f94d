// A tone description in a content source tree, as tidepack renders it: what
// it writes must be a sound the engine reads back at the described length.
#include <cmath>
#include <cstdint>
#include <span>

#include "ContentBuilder.h"
#include "ToneWriter.h"
#include "engine/audio/AudioHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tideshell::tidepack;
    try {
        const auto wav = RenderTone(std::span(data, size), "fuzz.tone.json");
        const engine::AudioInfo info = engine::ReadAudioInfo(wav);
        if (info.channels != 1 || info.frequency < 8000 || info.frequency > 48000 || !(info.length <= 600.01f)) {
            __builtin_trap();
        }
    } catch (const ContentError&) {
    }
    return 0;
}
