/*
 * Builds small audio files and asset bundles in memory and checks what the readers make of them.
 * The helpers assemble headers byte by byte, so the expected length, channel count and rate follow
 * from numbers in the test. Audio that cannot be read raises an exception, while a bad asset
 * inside a well-formed bundle loads as an empty reference. The last part covers what happens to
 * loaded objects once their bundle is unloaded.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/EngineTestScope.h"
#include "engine/bundle/AssetBundle.h"
#include "engine/bundle/AudioClipAsset.h"
#include "engine/bundle/ImageAssets.h"
#include "engine/bundle/Material.h"

namespace engine {
namespace {

std::vector<std::uint8_t> B(const std::string& s) { return {s.begin(), s.end()}; }
// Low byte first, as RIFF and Ogg store numbers: 0x01020304 becomes 04 03 02 01.
std::string Le32(std::uint32_t v) {
    return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}
// High byte first, the order the Xing header uses for its flags and frame count.
std::string Be32(std::uint32_t v) {
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// One Ogg page: header, one segment of the given packet.
std::string OggPage(std::uint64_t granule, const std::string& packet) {
    // The fields follow the Ogg page layout: marker, version, page type, 64-bit granule position,
    // 12 bytes left at zero, then the segment table and the packet.
    std::string page = "OggS";
    page += std::string(1, '\0') + std::string(1, '\2');
    page += Le32(std::uint32_t(granule)) + Le32(std::uint32_t(granule >> 32));
    page += std::string(12, '\0');
    // The packet's size is stored in a single segment byte, so packets must stay shorter than 255
    // bytes. A value of 255 would mean that the packet continues.
    page += std::string(1, char(1)) + std::string(1, char(packet.size()));
    return page + packet;
}

TEST(AssetBundleAssetTypesTest, AudioHeadersGiveLengthAndChannels) {
    const std::string vorbisId = std::string("\x01vorbis") + Le32(0) + std::string(1, '\1') + Le32(22050) +
                                 std::string(15, '\0');
    // The length comes from the last page's granule position: 66150 samples at 22050 Hz are 3 s.
    const std::string ogg = OggPage(0, vorbisId) + OggPage(22050 * 3, std::string(10, 'x'));
    // MPEG-1 layer III, 128 kbit/s, 44100 Hz, joint stereo.
    const std::string frame = "\xff\xfb\x90\x64";
    // At a constant rate the size gives the length: 16000 bytes * 8 / 128000 bits per second = 1
    // s.
    const std::string cbr = frame + std::string(16000 - 4, '\0');
    // The 32 zero bytes stand where stereo MPEG-1 frames keep their side information, and the Xing
    // header follows it. Its count of 100 frames of 1152 samples gives about 2.61 s, whatever the
    // file size.
    const std::string xing = frame + std::string(32, '\0') + "Xing" + Be32(1) + Be32(100) + std::string(400, '\0');
    // The tag declares 10 bytes of content, filled with 'T', which must be skipped to reach the
    // first frame. The explicit length keeps the zero bytes in the literal.
    const std::string id3 = std::string("ID3\x03\0\0\0\0\0\x0a", 10) + std::string(10, 'T') + cbr;
    // The LIST chunk holds 3 bytes, and RIFF pads odd chunks to an even size, hence the extra zero
    // before "fmt ". 16000 data bytes at 32000 bytes per second last 0.5 s.
    const std::string wav = "RIFF" + Le32(0) + "WAVE" + "LIST" + Le32(3) + "abc" + std::string(1, '\0') + "fmt " +
                            Le32(16) + std::string("\1\0\1\0", 4) + Le32(16000) + Le32(32000) +
                            std::string("\2\0\x10\0", 4) + "data" + Le32(16000) + std::string(16000, '\0');
    struct Case {
        const char* label;
        std::string bytes;
        float length;
        int channels;
        int frequency;
    };
    const std::vector<Case> cases{{"wav with a padded chunk before fmt", wav, 0.5f, 1, 16000},
                                  {"ogg vorbis", ogg, 3.0f, 1, 22050},
                                  {"mp3 constant rate", cbr, 1.0f, 2, 44100},
                                  {"mp3 behind an ID3 tag", id3, 1.0f, 2, 44100},
                                  {"mp3 with a Xing frame count", xing, 100 * 1152 / 44100.0f, 2, 44100}};
    for (const auto& c : cases) {
        const AudioInfo info = ReadAudioInfo(B(c.bytes));
        EXPECT_NEAR(info.length, c.length, 1e-3) << c.label;
        EXPECT_EQ(info.channels, c.channels) << c.label;
        EXPECT_EQ(info.frequency, c.frequency) << c.label;
    }
    // Sample rates past what an int holds would give negative rates and lengths.
    const std::string oggHugeRate = OggPage(0, std::string("\x01vorbis") + Le32(0) + std::string(1, '\1') +
                                                   Le32(0xFFFFFFFF) + std::string(15, '\0')) +
                                    OggPage(22050, std::string(10, 'x'));
    const std::string wavHugeRate = "RIFF" + Le32(0) + "WAVE" + "fmt " + Le32(16) + std::string("\1\0\1\0", 4) +
                                    Le32(0x80000000) + Le32(32000) + std::string("\2\0\x10\0", 4) + "data" +
                                    Le32(4) + std::string(4, '\0');
    // A RIFF file without chunks, a bare Ogg marker and plain text must be refused as well as the
    // two rates.
    for (const std::string& bad : {std::string("RIFF\0\0\0\0WAVE", 12), std::string("OggS"), std::string("text"),
                                   oggHugeRate, wavHugeRate}) {
        EXPECT_THROW(ReadAudioInfo(B(bad)), std::runtime_error) << bad;
    }
}

TEST(AssetBundleAssetTypesTest, BadAssetBytesLoadAsNothing) {
    EngineTestScope scope;
    BundleContainer container;
    container.Add("Assets/a.png", "sprite", B("\x89PNG\r\n\x1a\n broken"));
    // The shader must be a string, so a number spoils this material.
    container.Add("Assets/a.mat", "material", B(R"({"shader": 3})"));
    // Only the properties part sets this apart from ok.mat below, so the two-element value is what
    // makes it fail.
    container.Add("Assets/b.mat", "material", B(R"({"shader": "S", "properties": {"_V": [1, 2]}})"));
    container.Add("Assets/ok.mat", "material", B(R"({"shader": "S"})"));
    container.Add("Assets/a.asset", "skeleton", B("[1]"));
    container.Add("Assets/a.ttf", "font", B("not a font at all"));
    // The container itself is well formed, so loading the bundle succeeds and the bad contents
    // show up one asset at a time.
    const auto bundle = AssetBundle::LoadFromMemory(container.ToBytes());
    ASSERT_TRUE(bundle);
    EXPECT_FALSE(bundle->LoadAsset<SpriteAsset>("Assets/a.png"));
    EXPECT_FALSE(bundle->LoadAsset<Material>("Assets/a.mat"));
    EXPECT_FALSE(bundle->LoadAsset<Material>("Assets/b.mat"));
    EXPECT_FALSE(bundle->LoadAsset<SkeletonDataAsset>("Assets/a.asset"));
    EXPECT_FALSE(bundle->LoadAsset<Font>("Assets/a.ttf"));
    const auto material = bundle->LoadAsset<Material>("Assets/ok.mat");
    ASSERT_TRUE(material);
    // The JSON names no render queue, so the material keeps the default.
    EXPECT_EQ(material->renderQueue(), Material::kDefaultRenderQueue);

    // Unloading with the objects destroys what was handed out; later loads give nothing.
    bundle->Unload(true);
    EXPECT_TRUE(material.IsDestroyed());
    EXPECT_FALSE(bundle->LoadAsset<Material>("Assets/ok.mat"));
    // The marker with nothing after it gives an empty bundle reference, not an exception.
    EXPECT_FALSE(AssetBundle::LoadFromMemory(B("TSBUNDLE")));
}

}  // namespace
}  // namespace engine
