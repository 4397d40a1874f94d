#pragma once
// Content built by tidepack into a fresh data directory, with the manifests
// loaded, on a clean engine with a manual clock.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "ContentBuilder.h"
#include "assets/AssetBundleManager.h"
#include "content/AssetBundleManifest.h"
#include "content/Common.h"
#include "engine/EngineTestScope.h"
#include "tasks/TimerCore.h"
#include "testkit/MainThreadPump.h"
#include "testkit/TempDir.h"

namespace tideshell::testing {

// A PNG of the given size (one grey channel, zero pixels).
std::string MakePng(int width, int height);
// A PCM WAV of the given length.
std::string MakeWav(int channels, int rate, double seconds);

class AssetFixture : public ::testing::Test {
protected:
    AssetFixture();
    ~AssetFixture() override;

    // Writes a file of the content source tree.
    void Source(const std::string& relative, const std::string& content);
    // A bundle folder of a module with its dependencies (bare names).
    void Bundle(const std::string& module, const std::string& bundle, const std::vector<std::string>& dependencies,
                const std::map<std::string, std::string>& files);
    // Runs tidepack, installs the modules into the data directory and loads
    // their manifests.
    void Build();
    std::filesystem::path BundleFile(const std::string& bundleName) const { return data_.path() / bundleName; }

    // Steps frames (1 ms of manual time each) until done, bounded.
    bool StepUntil(const std::function<bool()>& done, int maxFrames = 3000);
    template <class Awaiter>
    bool StepUntilCompleted(const Awaiter& awaiter) {
        return StepUntil([&] { return awaiter.IsCompleted(); });
    }

    engine::EngineTestScope scope_;
    testkit::TempDir source_;
    testkit::TempDir output_;
    testkit::TempDir data_;
    std::vector<std::string> reads_;
};

}  // namespace tideshell::testing
