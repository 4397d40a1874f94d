// The terminal's one door: what reaches the installed sink, from which
// writers, at which log level.
#include "engine/Console.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/Log.h"

namespace engine {
namespace {

// Collects everything the console writes into a list. The sink captures this fixture, so TearDown
// removes it before the members it uses are destroyed, and also restores the log level for the
// next test. The mutex is there because a sink may be called from other threads.
class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        Console::SetSink([this](Console::Stream stream, std::string_view line) {
            std::lock_guard lock(mutex_);
            lines_.emplace_back(stream, std::string(line));
        });
    }
    void TearDown() override {
        Console::SetSink(nullptr);
        Log::SetConsoleLevel(LogType::Info);
    }
    // Returns a copy made under the lock, so the caller can compare it while lines are still
    // arriving.
    std::vector<std::pair<Console::Stream, std::string>> Lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    std::mutex mutex_;
    std::vector<std::pair<Console::Stream, std::string>> lines_;
};

TEST_F(ConsoleTest, LogLinesFromTheirLevelAndPrintedLinesAtAnyLevelGoThroughTheSink) {
    // The level filters what Log sends to the console, not what listeners hear. "quiet" is below
    // it and misses the sink, while a printed line passes at any level, without a level prefix and
    // on the Out stream.
    Log::SetConsoleLevel(LogType::Warning);
    std::vector<std::string> heard;
    auto subscription = Log::Subscribe(
        [&](const std::string& message, const std::string&, LogType type) { heard.push_back(ToString(type) + (" " + message)); });
    Log::Info("quiet");
    Log::Warning("careful");
    Log::Print("[Lobby] hello");
    using Stream = Console::Stream;
    EXPECT_EQ(Lines(), (std::vector<std::pair<Stream, std::string>>{{Stream::Err, "[warning] careful"},
                                                                     {Stream::Out, "[Lobby] hello"}}));
    // Listeners hear all of it; the printed line as info.
    EXPECT_EQ(heard, (std::vector<std::string>{"info quiet", "warning careful", "info [Lobby] hello"}));
}

TEST_F(ConsoleTest, ReplacingTheSinkWaitsForALineStillPassingThroughTheOldOne) {
    std::atomic<bool> inside{false}, released{false};
    // This sink uses locals of the test by reference. That is only sound if SetSink does not
    // return while a call to the old sink is running, which is the rule tested here.
    Console::SetSink([&](Console::Stream, std::string_view) {
        inside = true;
        while (!released) std::this_thread::yield();
    });
    std::thread writer([] { Console::WriteLine(Console::Stream::Out, "from another thread"); });
    while (!inside) std::this_thread::yield();
    std::atomic<bool> replaced{false};
    std::thread replacer([&] {
        Console::SetSink(nullptr);
        replaced = true;
    });
    // Gives the replacer time to reach SetSink and, if it did not wait, to finish; the writer is
    // held inside the old sink all the while.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(replaced);
    // Must come before the joins: the replacer waits for the writer, and the writer waits for this
    // flag.
    released = true;
    replacer.join();
    writer.join();
    EXPECT_TRUE(replaced);
}

}  // namespace
}  // namespace engine
