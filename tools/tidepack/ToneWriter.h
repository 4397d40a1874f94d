#pragma once
// Renders a tone description (NAME.tone.json in a bundle) into a 16-bit mono
// PCM WAV file, so the content carries sounds as a few lines of text instead
// of hand-made binaries. The output depends only on the description.
//
// Description: {"sampleRate": 22050, "volume": 0.3,
//               "notes": [[440, 0.25], [0, 0.1], [523.25, 0.5]]}
// Each note is [frequency in Hz (0: a rest), seconds]. "sampleRate"
// (8000..48000, default 22050) and "volume" (0..1, default 0.3) are
// optional; notes are required, at least one, at most 600 seconds in all.
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace tideshell::tidepack {

// Throws ContentError naming file for a description it cannot use.
std::vector<std::uint8_t> RenderTone(std::span<const std::uint8_t> description, const std::filesystem::path& file);

}  // namespace tideshell::tidepack
