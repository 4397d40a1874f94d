/*
 * Checks that LogCat sets up its debug object and that it writes errors and exceptions, but no
 * warnings or plain lines, into a folder for each local hour. The second test replaces the
 * collector's clock, logs through the engine and then reads the files back from disk. The clock
 * source and the log path are restored or removed at the end, as both outlive the test.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>

#include "content/Common.h"
#include "engine/EngineTestScope.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "shell/LogCat.h"
#include "ui/FpsDisplayState.h"

namespace tideshell {
namespace {

namespace fs = std::filesystem;

// Years count from 1900 and months from 0 in std::tm, so May 2024 is stored as 124 and 4. The -1
// lets mktime work out daylight saving, which keeps the given hour the local one in any time zone.
std::chrono::system_clock::time_point LocalTime(int year, int month, int day, int hour, int minute) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&t));
}

TEST(LogCatTest, InitAddsTheFrameRateOverlayHiddenBesideTheCollector) {
    engine::EngineTestScope engine;
    LogCat::Init();
    auto tool = engine::GameObject::Find("DebugTool");
    ASSERT_TRUE(tool);
    EXPECT_TRUE(tool->GetComponent<LogCat>());
    auto overlay = tool->GetComponent<FpsDisplayState>();
    ASSERT_TRUE(overlay);
    EXPECT_FALSE(overlay->ShowFPS);
    engine::DestroyImmediate(tool);
}

// Binary mode keeps the \r\n that the checks look for. A missing file reads as an empty string, so
// a check for present text has to accompany those for absent text.
std::string Slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(LogCatTest, ErrorsGoToOneFolderPerLocalHourBesideTheDataDirectory) {
    engine::EngineTestScope engine;
    Common::SetPersistentDataPathSource(nullptr);
    LogCat::Init();
    auto now = LocalTime(2024, 5, 1, 13, 5);
    // Captures now by reference, so assigning to it moves the collector's clock. The source must
    // be cleared before the variable goes out of scope.
    LogCat::SetNowSource([&] { return now; });
    const fs::path logs = Common::persistentDataPath() + "-logs";

    engine::Log::Exception(std::runtime_error("first"), "at Fish.Shoot");
    // Still hour 13, so this record joins the first one; 14:00 below starts a new folder.
    now = LocalTime(2024, 5, 1, 13, 59);
    engine::Log::Error("second");
    engine::Log::Warning("only a warning");
    engine::Log::Info("only a line");
    now = LocalTime(2024, 5, 1, 14, 0);
    engine::Log::Error("third");

    const std::string thirteen = Slurp(logs / "2024_05_01_13_Log" / "log.txt");
    EXPECT_NE(thirteen.find("[类型]：Exception\r\n[消息内容]：first\r\n[异常信息]：at Fish.Shoot\r\n"), std::string::npos)
        << thirteen;
    EXPECT_NE(thirteen.find("[类型]：Error\r\n[消息内容]：second\r\n"), std::string::npos);
    EXPECT_EQ(thirteen.find("warning"), std::string::npos);
    EXPECT_EQ(thirteen.find("only a line"), std::string::npos);
    // Searching backwards from position 0 matches only at the very start, so the file must open
    // with the time field.
    EXPECT_EQ(thirteen.rfind("[时间]：", 0), 0u);
    const std::string fourteen = Slurp(logs / "2024_05_01_14_Log" / "log.txt");
    EXPECT_NE(fourteen.find("[消息内容]：third"), std::string::npos);
    EXPECT_EQ(fourteen.find("second"), std::string::npos);

    // A folder that cannot be made drops the record without logging about it.
    fs::remove_all(logs);
    // A regular file at this path makes creating the folder fail; it must still be there after the
    // dropped record.
    std::ofstream(logs) << "a file where the folder goes";
    engine::Log::Error("dropped");
    EXPECT_TRUE(fs::is_regular_file(logs));
    fs::remove(logs);
    LogCat::SetNowSource(nullptr);
    if (LogCat::Instance) engine::DestroyImmediate(LogCat::Instance->gameObject());
}

}  // namespace
}  // namespace tideshell
