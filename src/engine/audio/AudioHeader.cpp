/*
 * Works out a sound's length, channels and sample rate by picking a reader from the leading tag,
 * with MP3 as the fallback. The byte helpers do not check bounds, so each reader compares offsets
 * with the size before it calls them. Input that the chosen reader cannot use ends in
 * std::runtime_error, which callers have to catch.
 */
#include "engine/audio/AudioHeader.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace engine {

namespace {

// Needs at + 4 <= b.size(). The top byte is widened to unsigned first because 0x80 or more shifted
// by 24 does not fit an int. The bytes 44 AC 00 00 give 0xAC44, which is 44100.
std::uint32_t Le32(std::span<const std::uint8_t> b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24);
}
std::uint16_t Le16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
std::uint64_t Le64(std::span<const std::uint8_t> b, std::size_t at) {
    return Le32(b, at) | (std::uint64_t(Le32(b, at + 4)) << 32);
}
std::uint32_t Be32(std::span<const std::uint8_t> b, std::size_t at) {
    return (std::uint32_t(b[at]) << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3];
}
// A sample rate read from the file, or 0 when it does not fit an int.
int SampleRate(std::span<const std::uint8_t> b, std::size_t at) {
    // Both the WAV and the Ogg reader refuse a rate of 0, so an oversized value ends as an error
    // and not as a negative rate.
    const std::uint32_t rate = Le32(b, at);
    return rate > static_cast<std::uint32_t>(std::numeric_limits<int>::max()) ? 0 : static_cast<int>(rate);
}
// Gives false when the tag would run past the end, so readers can probe near the end without a
// check of their own.
bool At(std::span<const std::uint8_t> b, std::size_t at, const char* tag) {
    const std::size_t n = std::strlen(tag);
    return b.size() >= at + n && std::memcmp(b.data() + at, tag, n) == 0;
}

// Walks the chunks until the data chunk turns up. The format chunk has to come first, because its
// byte rate turns the data size into seconds.
AudioInfo ReadWav(std::span<const std::uint8_t> b) {
    AudioInfo info;
    std::uint32_t byteRate = 0;
    bool haveFormat = false;
    // The RIFF tag, the file size and the WAVE tag fill the first 12 bytes; chunks follow.
    std::size_t at = 12;
    while (at + 8 <= b.size()) {
        const std::uint32_t size = Le32(b, at + 4);
        const std::size_t body = at + 8;
        if (At(b, at, "fmt ")) {
            if (size < 16 || body + 16 > b.size()) throw std::runtime_error("WAV format chunk too short");
            info.channels = Le16(b, body + 2);
            info.frequency = SampleRate(b, body + 4);
            byteRate = Le32(b, body + 8);
            haveFormat = true;
        } else if (At(b, at, "data")) {
            if (!haveFormat || byteRate == 0 || info.channels == 0 || info.frequency == 0)
                throw std::runtime_error("WAV data before a valid format");
            // A truncated last chunk counts what is there.
            const std::uint64_t present = std::min<std::uint64_t>(size, b.size() - body);
            // For example, 352800 bytes at 176400 bytes per second give 2 seconds.
            info.length = static_cast<float>(double(present) / byteRate);
            return info;
        }
        // Chunks are padded to even sizes.
        at = body + std::uint64_t(size) + (size & 1);
    }
    throw std::runtime_error("WAV file without format and data chunks");
}

// The identification header opens the first page; the last page's granule
// position is the stream's sample count.
AudioInfo ReadOgg(std::span<const std::uint8_t> b) {
    if (b.size() < 27) throw std::runtime_error("Ogg page too short");
    const std::size_t segments = b[26];
    // The page header is 27 bytes plus one table byte per segment, so a single segment puts the
    // packet at byte 28.
    const std::size_t packet = 27 + segments;
    // The 30 bytes cover the identification header, which keeps the reads at +11 and +12 to +15
    // inside the data.
    if (b.size() < packet + 30 || !At(b, packet, "\x01vorbis")) throw std::runtime_error("not an Ogg Vorbis stream");
    AudioInfo info;
    info.channels = b[packet + 11];
    info.frequency = SampleRate(b, packet + 12);
    if (info.channels == 0 || info.frequency == 0) throw std::runtime_error("Ogg Vorbis header without channels or rate");
    // The test runs before the decrement, so the body first sees size - 27, the last offset where
    // a page header fits, and at the end 0. With 100 bytes the search starts at 73.
    for (std::size_t at = b.size() - 27 + 1; at-- > 0;) {
        if (At(b, at, "OggS")) {
            const std::uint64_t granule = Le64(b, at + 6);
            // All ones marks a page on which no packet ends, and the length then stays 0.
            // Otherwise 88200 samples at 44100 per second give 2 seconds.
            if (granule != ~std::uint64_t{0}) info.length = static_cast<float>(double(granule) / info.frequency);
            break;
        }
    }
    return info;
}

// First frame header after any ID3v2 tag; the length comes from a Xing/Info
// frame count when present, else from the bit rate (constant-rate files).
AudioInfo ReadMp3(std::span<const std::uint8_t> b) {
    std::size_t at = 0;
    if (At(b, 0, "ID3") && b.size() >= 10) {
        // The tag size holds 7 bits per byte: 00 00 02 01 means 2 * 128 + 1 = 257, so the scan
        // starts at 267 with the 10 header bytes.
        at = 10 + ((b[6] & 0x7f) << 21 | (b[7] & 0x7f) << 14 | (b[8] & 0x7f) << 7 | (b[9] & 0x7f));
    }
    // Kilobits per second by bitrate index; the first row is for MPEG-1, the second for MPEG-2 and
    // 2.5.
    static const int kBitrates[2][16] = {{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
                                         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}};
    static const int kRates[3] = {44100, 48000, 32000};
    for (; at + 4 <= b.size(); ++at) {
        // A frame header starts with eleven set bits.
        if (b[at] != 0xff || (b[at + 1] & 0xe0) != 0xe0) continue;
        const int version = (b[at + 1] >> 3) & 3;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
        const int layer = (b[at + 1] >> 1) & 3;    // 1: layer III
        const int bitrateIndex = b[at + 2] >> 4;
        const int rateIndex = (b[at + 2] >> 2) & 3;
        // Sound data can contain the sync bits by chance, so reserved values and other layers send
        // the scan on by one byte. Refusing bitrate index 0 also keeps the division by bitrate
        // below from dividing by zero.
        if (version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) continue;
        AudioInfo info;
        const bool mpeg1 = version == 3;
        // MPEG-2 halves the MPEG-1 rate and MPEG-2.5 quarters it: 44100, 22050, 11025.
        info.frequency = kRates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
        info.channels = (b[at + 3] >> 6) == 3 ? 1 : 2;
        const int bitrate = kBitrates[mpeg1 ? 0 : 1][bitrateIndex] * 1000;
        const int samplesPerFrame = mpeg1 ? 1152 : 576;
        // The Xing or Info tag sits behind the side information, whose size depends on version and
        // channel count.
        const std::size_t side = mpeg1 ? (info.channels == 1 ? 17 : 32) : (info.channels == 1 ? 9 : 17);
        const std::size_t tag = at + 4 + side;
        // Bit 0 of the flags says that a frame count follows. 1000 frames of 1152 samples at 44100
        // per second last about 26.1 seconds.
        if ((At(b, tag, "Xing") || At(b, tag, "Info")) && b.size() >= tag + 12 && (Be32(b, tag + 4) & 1)) {
            info.length = static_cast<float>(double(Be32(b, tag + 8)) * samplesPerFrame / info.frequency);
        } else {
            // Everything from this frame to the end counts as sound: 16000 bytes at 128000 bits
            // per second give 1 second.
            info.length = static_cast<float>(double(b.size() - at) * 8 / bitrate);
        }
        return info;
    }
    throw std::runtime_error("no MPEG layer III frame found");
}

}  // namespace

AudioInfo ReadAudioInfo(std::span<const std::uint8_t> bytes) {
    if (At(bytes, 0, "RIFF") && At(bytes, 8, "WAVE")) return ReadWav(bytes);
    if (At(bytes, 0, "OggS")) return ReadOgg(bytes);
    return ReadMp3(bytes);
}

}  // namespace engine
