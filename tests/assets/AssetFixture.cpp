/*
 * Builds throwaway asset content for tests and takes it from source files to loaded manifests.
 * MakePng and MakeWav produce image and sound bytes in memory; Source and Bundle lay files out
 * under source_; Build packs that tree into output_, copies the modules to data_ and loads their
 * manifests. Content therefore has to be declared before Build is called. The constructor points
 * the persistent data path at data_ and records bundle reads in reads_, and the destructor takes
 * both hooks back.
 */
#include "AssetFixture.h"

#include <png.h>
#include <zlib.h>

#include <nlohmann/json.hpp>

#include "engine/MainThreadQueue.h"

namespace tideshell::testing {

namespace fs = std::filesystem;

std::string MakePng(int width, int height) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t length) {
            static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), length);
        },
        nullptr);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // At 8-bit grey a pixel is one byte, so width zero bytes make a full row, and the same buffer
    // serves for every row.
    std::vector<png_byte> row(width, 0);
    for (int y = 0; y < height; ++y) png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::string MakeWav(int channels, int rate, double seconds) {
    const std::uint32_t byteRate = rate * channels * 2;
    // Two bytes per sample: 1 channel at 8000 Hz gives a byte rate of 16000, so 0.5 s needs 8000
    // data bytes. A fractional byte count is cut off.
    const auto dataSize = static_cast<std::uint32_t>(byteRate * seconds);
    std::string out;
    // WAV fields are little-endian, so the low byte goes out first whatever the host's byte order.
    const auto u32 = [&out](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
    };
    const auto u16 = [&out](std::uint16_t v) {
        out.push_back(static_cast<char>(v));
        out.push_back(static_cast<char>(v >> 8));
    };
    out += "RIFF";
    // The RIFF size leaves out the first 8 bytes: the 44-byte header contributes 36, and the
    // samples the rest.
    u32(36 + dataSize);
    out += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(static_cast<std::uint16_t>(channels));
    u32(rate);
    u32(byteRate);
    u16(static_cast<std::uint16_t>(channels * 2));
    u16(16);
    out += "data";
    u32(dataSize);
    out.append(dataSize, '\0');
    return out;
}

AssetFixture::AssetFixture() {
    TimerCore::Reset();
    Common::SetPersistentDataPathSource([this] { return data_.path().string(); });
    AssetBundleManager::SetReadObserver([this](const std::string& name) { reads_.push_back(name); });
}

// Both hooks capture this, so they must be cleared before the members they use are destroyed. The
// bundles and manifests are unloaded while the data path still resolves to data_.
AssetFixture::~AssetFixture() {
    AssetBundleManager::SetReadObserver(nullptr);
    AssetBundleManager::UnloadAll();
    AssetBundleManifest::UnloadAll();
    Common::SetPersistentDataPathSource(nullptr);
    TimerCore::Reset();
}

void AssetFixture::Source(const std::string& relative, const std::string& content) {
    testkit::WriteFile(source_.path() / relative, content);
}

void AssetFixture::Bundle(const std::string& module, const std::string& bundle,
                          const std::vector<std::string>& dependencies,
                          const std::map<std::string, std::string>& files) {
    const std::string folder = module + "/Bundles/" + bundle + "/";
    Source(folder + "bundle.json", nlohmann::json{{"dependencies", dependencies}}.dump());
    for (const auto& [path, content] : files) Source(folder + path, content);
    // A module that has no Scripts folder yet gets a minimal script; scripts written earlier are
    // left alone.
    if (!fs::exists(source_.path() / module / "Scripts")) Source(module + "/Scripts/Main.lua", "return {}");
}

void AssetFixture::Build() {
    tidepack::BuildContent({source_.path(), output_.path()});
    const fs::path modules = output_.path() / "res" / "assetbundles" / "android";
    fs::copy(modules, data_.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    for (const auto& entry : fs::directory_iterator(source_.path())) {
        const std::string module = entry.path().filename().string();
        if (!fs::exists(entry.path() / "Bundles")) continue;
        auto load = AssetBundleManifest::LoadAsync(module, true);
        // A failed assertion returns from Build only, so the calling test carries on unless it
        // checks for the failure itself.
        ASSERT_TRUE(testkit::PumpUntilCompleted(load));
        ASSERT_TRUE(load.GetResult()) << module;
    }
}

bool AssetFixture::StepUntil(const std::function<bool()>& done, int maxFrames) {
    // The condition is tested before each step, so one that already holds costs no frame, and once
    // more after the last step. The default bound of 3000 frames is 3 s of manual time.
    for (int frame = 0; frame < maxFrames; ++frame) {
        if (done()) return true;
        scope_.Step(0.001);
        // Worker threads decipher meanwhile.
        if (engine::MainThreadQueue::Pending() == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return done();
}

}  // namespace tideshell::testing
