#include "engine/audio/AudioClip.h"

#include <gtest/gtest.h>

#include <cstdint>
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
    Put32(b, 0);
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    Put32(b, 16);
    for (std::uint8_t x : {1, 0, 1, 0}) b.push_back(x);
    Put32(b, 8000);
    Put32(b, 16000);
    for (std::uint8_t x : {2, 0, 16, 0}) b.push_back(x);
    PutTag(b, "LIST");
    Put32(b, 3);
    for (char x : {'a', 'b', 'c', '\0'}) b.push_back(static_cast<std::uint8_t>(x));
    PutTag(b, "data");
    Put32(b, claimedData);
    b.resize(b.size() + actualData);
    return b;
}

TEST(AudioClip, WavLengthFromTheHeaderCountsOnlyTheDataPresent) {
    EXPECT_FLOAT_EQ(*AudioClip::WavLength(Wav(8000, 8000)), 0.5f);
    EXPECT_FLOAT_EQ(*AudioClip::WavLength(Wav(0xFFFFFFFF, 16000)), 1.0f);
    auto lyingChunk = Wav(10, 10);
    lyingChunk[40] = 0xFF;  // the LIST chunk claims more than the file holds
    lyingChunk[41] = 0xFF;
    lyingChunk[42] = 0xFF;
    EXPECT_FALSE(AudioClip::WavLength(lyingChunk));
    EXPECT_FALSE(AudioClip::WavLength(std::vector<std::uint8_t>{'R', 'I', 'F', 'F'}));
    auto noRate = Wav(10, 10);
    noRate[28] = noRate[29] = noRate[30] = noRate[31] = 0;
    EXPECT_FALSE(AudioClip::WavLength(noRate));
}

}  // namespace
}  // namespace engine
