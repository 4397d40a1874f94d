/*
 * Tests how a WAV file's length is worked out from its header, using files assembled byte by byte.
 * Wav takes the claimed and the real data size separately, so a header can promise more than
 * follows. The damaged variants overwrite single header bytes at fixed offsets and must be
 * rejected with an exception.
 */
#include "engine/audio/AudioHeader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace engine {
namespace {

void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutTag(std::vector<std::uint8_t>& b, const char* tag) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(tag[i]));
}

// A mono 16-bit 8 kHz file: byte rate 16000; an odd-sized chunk before the data.
std::vector<std::uint8_t> Wav(std::uint32_t claimedData, std::size_t actualData) {
    std::vector<std::uint8_t> b;
    PutTag(b, "RIFF");
    // The overall size is left at zero, so the reader can't depend on it.
    Put32(b, 0);
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    Put32(b, 16);
    for (std::uint8_t x : {1, 0, 1, 0}) b.push_back(x);
    Put32(b, 8000);
    Put32(b, 16000);
    for (std::uint8_t x : {2, 0, 16, 0}) b.push_back(x);
    PutTag(b, "LIST");
    // Chunks are padded to an even length: the size says 3, but a fourth byte follows that the
    // reader has to skip to find the data chunk.
    Put32(b, 3);
    for (char x : {'a', 'b', 'c', '\0'}) b.push_back(static_cast<std::uint8_t>(x));
    PutTag(b, "data");
    Put32(b, claimedData);
    b.resize(b.size() + actualData);
    return b;
}

TEST(AudioClip, WavLengthFromTheHeaderCountsOnlyTheDataPresent) {
    EXPECT_FLOAT_EQ(ReadAudioInfo(Wav(8000, 8000)).length, 0.5f);
    // The header claims almost 4 GB, but 16000 bytes are present, and at 16000 bytes per second
    // that makes 1 s.
    EXPECT_FLOAT_EQ(ReadAudioInfo(Wav(0xFFFFFFFF, 16000)).length, 1.0f);
    auto lyingChunk = Wav(10, 10);
    // The RIFF header takes 12 bytes and the fmt chunk 24, so LIST starts at 36 and its size at
    // 40.
    lyingChunk[40] = 0xFF;  // the LIST chunk claims more than the file holds
    lyingChunk[41] = 0xFF;
    lyingChunk[42] = 0xFF;
    EXPECT_THROW(ReadAudioInfo(lyingChunk), std::runtime_error);
    EXPECT_THROW(ReadAudioInfo(std::vector<std::uint8_t>{'R', 'I', 'F', 'F'}), std::runtime_error);
    auto noRate = Wav(10, 10);
    // Bytes 28 to 31 hold the byte rate, by which the data size is divided to get the length.
    noRate[28] = noRate[29] = noRate[30] = noRate[31] = 0;
    EXPECT_THROW(ReadAudioInfo(noRate), std::runtime_error);
}

}  // namespace
}  // namespace engine
