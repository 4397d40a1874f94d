// tideupdate: loads the settings document and updates the given content
// modules in a data directory, then exits: 0 when every module is current,
// 1 with the failure text otherwise. For provisioning, benchmarks and tests.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>

#include "common/CommandLine.h"
#include "content/AppSettings.h"
#include "content/AssetBundleUpdateActor.h"
#include "content/Common.h"
#include "content/ContentCipherConstants.h"
#include "content/DataDirectoryFiles.h"
#include "content/Downloader.h"
#include "core/SysDefines.h"
#include "engine/Log.h"
#include "engine/MainThreadQueue.h"
#include "tasks/TimerCore.h"

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The frame loop without frame pacing: nothing here draws, so the loop runs
// main-thread work the moment it is posted and the timers every millisecond.
template <class Done>
bool RunUntil(Done done, std::chrono::seconds limit) {
    const auto deadline = Clock::now() + limit;
    engine::MainThreadQueue::BindToCurrentThread();
    // The copy serves as the queue's stop condition. Both callers' lambdas capture by reference,
    // so it sees the same state as the test in the loop.
    const std::function<bool()> stop = done;
    // The condition is tested before the deadline, so work that is already complete succeeds even
    // with a limit of 0.
    while (!done()) {
        const auto now = Clock::now();
        if (now >= deadline) return false;
        // Each slice ends after 1 ms so that the timers get their turn, or at the deadline if that
        // is nearer: with 0.4 ms left, the slice is 0.4 ms.
        engine::MainThreadQueue::RunUntil(std::min(deadline, now + std::chrono::milliseconds(1)), stop);
        tideshell::TimerCore::Run();
    }
    return true;
}

// Megabytes are decimal, not 1024-based: 1500000 bytes give "1.5 MB".
std::string Megabytes(std::int64_t bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    return text;
}

}  // namespace

// Runs in two waits on this thread: first for the settings document, then for the update actor.
// RunUntil drives the main-thread queue and timers during both. Bad settings exit with 2, a failed
// or timed-out wait with 1.
int main(int argc, char** argv) {
    using namespace tideshell;
    const auto processStart = Clock::now();
    CLI::App app{"tideupdate: updates content modules in a data directory from the resource server"};
    std::filesystem::path dataDirectory;
    std::vector<std::string> modules{"Lobby"};
    std::optional<std::string> resourceUrl;
    std::string caFile;
    int timeLimit = 600;
    bool quiet = false;
    app.add_option("DATA_DIR", dataDirectory, "the persistent data directory (created when missing)")->required();
    app.add_option("-m,--module", modules, "content module to update, in order (default Lobby)");
    app.add_option("--resource-url", resourceUrl, "https:// base URL of the resource server");
    app.add_option("--ca-file", caFile, "CA file that validates the resource server")->check(CLI::ExistingFile);
    app.add_option("--time-limit", timeLimit, "seconds before giving up")->capture_default_str();
    app.add_flag("-q,--quiet", quiet, "print only the outcome");
    if (const auto stop = tideshell::tools::ParseCommandLine(app, argc, argv, "tideupdate")) return *stop;
    // libcurl loads while the settings are checked.
    Downloader::StartInBackground();

    // Every setting is checked before anything is downloaded: a bad one exits with 2.
    try {
        // The environment is read first, so that options given on the command line are applied
        // after it. The checks follow once both sources are in.
        SysDefines::LoadResourceSettingsFromEnvironment();
        if (resourceUrl) SysDefines::SetResourceBaseUrl(*resourceUrl);
        if (!caFile.empty()) SysDefines::SetCaFile(caFile);
        SysDefines::CheckCaFile();
        content_cipher::CheckSettings();
        PrepareDataDirectory(dataDirectory);
    } catch (const std::exception& e) {
        std::cerr << "tideupdate: " << e.what() << "\n";
        return 2;
    }
    // The path is made absolute once and copied into the lambda, so a later change of working
    // directory cannot move the data directory.
    const std::string dataPath = std::filesystem::absolute(dataDirectory).string();
    Common::SetPersistentDataPathSource([dataPath] { return dataPath; });
    engine::Log::SetConsoleLevel(quiet ? engine::LogType::Error : engine::LogType::Info);
    const std::chrono::seconds limit(timeLimit);

    auto settings = AppSettings::LoadAsync();
    // GetResult is reached only once the task has completed, since a timeout ends the test first.
    // A timeout and an unsuccessful load give the same message.
    if (!RunUntil([&] { return settings.IsCompleted(); }, limit) || !settings.GetResult()) {
        std::cerr << "tideupdate: Network connection failed (settings document)\n";
        return 1;
    }
    // Counted from process start, so it includes parsing the command line and preparing the
    // directory.
    const double settingsMs = MillisecondsSince(processStart);

    const auto updateStart = Clock::now();
    auto actor = std::make_shared<AssetBundleUpdateActor>(modules);
    // Dividing by 10 gives -1 here, which differs from the 0 of the first report, so even 0% is
    // printed. Starting from 0 would hide everything below 10%.
    int lastPercent = -10;
    if (!quiet) {
        // Subscribed before Start so that early progress is not missed. The callback refers to
        // locals of main, which must outlive its last call.
        actor->progresschanged.Subscribe([&](float progress) {
            const int percent = static_cast<int>(progress * 100.0f);
            // Prints once per step of ten: after 37, a 39 is skipped because both divide to 3,
            // while 40 gives 4 and is printed.
            if (percent / 10 == lastPercent / 10) return;
            lastPercent = percent;
            std::cout << "progress " << percent << "% " << Megabytes(actor->bytesVerified) << " / "
                      << Megabytes(actor->bytesToDownload) << "\n";
        });
    }
    actor->Start();
    // The update gets the full limit again, counted from here. The result stays empty until the
    // actor finishes; its value then tells success from failure.
    if (!RunUntil([&] { return actor->result.has_value(); }, limit)) {
        std::cerr << "tideupdate: gave up after " << timeLimit << " s\n";
        return 1;
    }
    const double updateMs = MillisecondsSince(updateStart);
    if (!*actor->result) {
        // The parameters may be null or empty; the reason is then left blank instead of reading a
        // missing first element.
        const std::string reason = actor->showTextParams && !actor->showTextParams->empty() ? actor->showTextParams->front() : "";
        std::cerr << "tideupdate: Resource hot update failed: " << reason << "\n";
        return 1;
    }
    // Printed even with --quiet, since this is the outcome. The count is of modules requested.
    std::cout << "tideupdate: updated " << modules.size() << " module(s): " << actor->bytesReceived
              << " bytes downloaded (" << actor->bytesToDownload << " listed); settings " << settingsMs << " ms, update " << updateMs << " ms\n";
    return 0;
}
