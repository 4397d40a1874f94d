/*
 * Synthesises a WAV file from a JSON list of notes. RenderTone checks the description, renders the
 * notes one after another as sine waves into a list of 16-bit samples, then writes a 44-byte
 * header and the samples behind it. The samples come first because the header states their size. A
 * description it refuses ends in a ContentError that starts with the file path.
 */
#include "ToneWriter.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <nlohmann/json.hpp>
#include <string>

#include "ContentBuilder.h"

namespace tideshell::tidepack {
namespace {

using nlohmann::json;

// Appends the low bytes of value, lowest first, as WAV requires: 44100 in 4 bytes becomes 44 AC 00
// 00.
void Put(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The array type admits only four-character literals at compile time; the terminating zero is not
// written.
void PutTag(std::vector<std::uint8_t>& out, const char (&tag)[5]) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}

// Both limits are inclusive. The type is tested first because get<double>() throws its own
// exception on a string, which would not name the file.
double Number(const json& value, const std::filesystem::path& file, const std::string& what, double low, double high) {
    if (!value.is_number() || !(value.get<double>() >= low && value.get<double>() <= high)) {
        char range[64];
        std::snprintf(range, sizeof range, " must be a number from %g to %g", low, high);
        throw ContentError(file.string() + ": " + what + range);
    }
    return value.get<double>();
}

}  // namespace

std::vector<std::uint8_t> RenderTone(std::span<const std::uint8_t> description, const std::filesystem::path& file) {
    json document;
    try {
        document = json::parse(description.begin(), description.end());
    } catch (const json::exception& e) {
        throw ContentError(file.string() + ": " + e.what());
    }
    if (!document.is_object()) throw ContentError(file.string() + ": must hold a JSON object");
    // A fractional rate is cut to a whole one: 22050.7 becomes 22050.
    const int rate = static_cast<int>(
        Number(document.value("sampleRate", json(22050)), file, "\"sampleRate\"", 8000, 48000));
    const double volume = Number(document.value("volume", json(0.3)), file, "\"volume\"", 0, 1);
    // Missing notes become a null value, which fails the array test below with the same message as
    // an empty list.
    const json& notes = document.contains("notes") ? document["notes"] : json();
    if (!notes.is_array() || notes.empty()) throw ContentError(file.string() + ": \"notes\" must be a non-empty array");

    std::vector<std::int16_t> samples;
    double total = 0;
    for (const auto& note : notes) {
        if (!note.is_array() || note.size() != 2) {
            throw ContentError(file.string() + ": each note is [frequency, seconds]");
        }
        // Half the sample rate is the highest frequency the samples can represent: 11025 Hz at
        // 22050.
        const double frequency = Number(note[0], file, "a note's frequency", 0, rate / 2.0);
        const double seconds = Number(note[1], file, "a note's length", 0, 600);
        total += seconds;
        // Checked before the note is rendered, so memory stays bounded: 600 seconds at 48000 Hz is
        // 28.8 million samples, or 57.6 MB.
        if (total > 600) throw ContentError(file.string() + ": the notes last longer than 600 seconds");
        const auto count = static_cast<std::size_t>(std::lround(seconds * rate));
        // A short fade at both ends keeps the notes from clicking.
        const std::size_t fade = std::min<std::size_t>(count / 2, static_cast<std::size_t>(rate / 200));
        // At 22050 Hz a 0.25 second note has 5513 samples and fades over 110 at each end; count /
        // 2 keeps the two fades of a very short note from overlapping. With a fade of 0 neither
        // branch below is taken, so nothing divides by zero.
        for (std::size_t i = 0; i < count; ++i) {
            double envelope = 1;
            if (i < fade) envelope = static_cast<double>(i) / static_cast<double>(fade);
            if (count - i <= fade) envelope = static_cast<double>(count - i - 1) / static_cast<double>(fade);
            const double wave = std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / rate);
            samples.push_back(static_cast<std::int16_t>(std::lround(32767 * volume * envelope * wave)));
        }
    }

    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::vector<std::uint8_t> out;
    out.reserve(44 + dataBytes);
    PutTag(out, "RIFF");
    // The RIFF size leaves out its own tag and size field, 8 of the 44 header bytes: 5513 samples
    // make 11026 data bytes and 11062 here.
    Put(out, 36 + dataBytes, 4);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put(out, 16, 4);
    Put(out, 1, 2);  // PCM
    Put(out, 1, 2);  // mono
    Put(out, static_cast<std::uint32_t>(rate), 4);
    // Bytes per second, followed by bytes per sample frame and bits per sample; with one 16-bit
    // channel these are rate * 2, 2 and 16.
    Put(out, static_cast<std::uint32_t>(rate * 2), 4);
    Put(out, 2, 2);
    Put(out, 16, 2);
    PutTag(out, "data");
    Put(out, dataBytes, 4);
    for (const std::int16_t sample : samples) Put(out, static_cast<std::uint16_t>(sample), 2);
    return out;
}

}  // namespace tideshell::tidepack
