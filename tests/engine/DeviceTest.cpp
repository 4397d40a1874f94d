#include "engine/Device.h"

#include <gtest/gtest.h>

#include "engine/AsyncOperation.h"
#include "engine/EngineTestScope.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/Template.h"
#include "engine/WallClock.h"

namespace engine {
namespace {

class DeviceTest : public ::testing::Test {
protected:
    EngineTestScope scope;
};

TEST_F(DeviceTest, BridgeCallsAnswerFromTheTableRecordAndFailOnRequest) {
    // A method without an entry answers with an empty value and does not throw.
    EXPECT_EQ(DeviceValue{}, DevicePlatform::CallStatic("a.Main", "IsWifi", {}));
    // The text after "=" decides the kind of answer: true becomes a bool, 88 an integer and other
    // text a string. A leading "!" makes the call throw with the rest as its message.
    DevicePlatform::SetFromText("IsWifi=true");
    DevicePlatform::SetFromText("a.Main.GetTopStatusBarHeight=88");
    // An entry without a class answers for any class, but one that names the class wins: a.Main
    // gets 88 and b.Other gets 1, although the general entry was set later.
    DevicePlatform::SetFromText("GetTopStatusBarHeight=1");
    DevicePlatform::SetFromText("Name=pixel 7");
    DevicePlatform::SetFromText("OpenWx=!no chat application");
    EXPECT_EQ(DeviceValue{true}, DevicePlatform::CallStatic("a.Main", "IsWifi", {DeviceObject{"Activity"}}));
    EXPECT_EQ(DeviceValue{88}, DevicePlatform::CallStatic("a.Main", "GetTopStatusBarHeight", {}));
    EXPECT_EQ(DeviceValue{1}, DevicePlatform::CallStatic("b.Other", "GetTopStatusBarHeight", {}));
    EXPECT_EQ(DeviceValue{std::string("pixel 7")}, DevicePlatform::CallStatic("a.Main", "Name", {}));
    try {
        DevicePlatform::CallStatic("a.Main", "OpenWx", {std::string("x")});
        ADD_FAILURE() << "the failing method answered";
    } catch (const DevicePlatformError& e) {
        EXPECT_STREQ("no chat application", e.what());
    }
    // All six calls count, including the first, which had no entry, and the last, which threw.
    ASSERT_EQ(6u, DevicePlatform::Calls().size());
    EXPECT_EQ("OpenWx", DevicePlatform::Calls().back().method);
    EXPECT_EQ(DeviceValue{std::string("x")}, DevicePlatform::Calls().back().args.at(0));
    EXPECT_EQ(DeviceValue{DeviceObject{"Activity"}}, DevicePlatform::GetStatic("p.Player", "currentActivity"));
    EXPECT_THROW(DevicePlatform::SetFromText("novalue"), std::invalid_argument);
    EXPECT_THROW(DevicePlatform::SetFromText("=1"), std::invalid_argument);
}

TEST_F(DeviceTest, DeviceFactsReadBackWhatWasDone) {
    EXPECT_FALSE(SystemInfo::deviceUniqueIdentifier().empty());
    SystemInfo::SetDeviceUniqueIdentifier("device-1");
    EXPECT_EQ("device-1", SystemInfo::deviceUniqueIdentifier());
    Handheld::Vibrate();
    Handheld::Vibrate();
    EXPECT_EQ(2, Handheld::vibrationCount());
    Clipboard::SetText("邀请码 42");
    EXPECT_EQ("邀请码 42", Clipboard::text());
}

TEST_F(DeviceTest, SetWallTimeRunsWithTheInstalledClockAndTheZoneIsInjectable) {
    WallClock::SetUnixSeconds(1'700'000'000.0);
    EXPECT_EQ(1'700'000'000.0, WallClock::UnixSeconds());
    scope.clock().Advance(2.5);
    // The set time is a starting point that moves on with the scope's clock. Both numbers are
    // exact as doubles, so equality is fine here.
    EXPECT_EQ(1'700'000'002.5, WallClock::UnixSeconds());
    WallClock::SetTimeZoneOffset(8 * 3600);
    // Offsets are in seconds: eight hours is 28800.
    EXPECT_EQ(8 * 3600, WallClock::LocalOffsetSeconds(0));
    WallClock::Reset();
    EXPECT_GT(WallClock::UnixSeconds(), 1'700'000'000.0);
}

TEST_F(DeviceTest, AsyncSceneLoadCompletesAfterTheNewSceneExists) {
    SceneManager::RegisterScene("Next", Template::Parse(R"({"name": "Next", "objects": [{"name": "Marker"}]})", "Next.json"));
    auto operation = SceneManager::LoadSceneAsync("Next");
    bool sawMarker = false;
    // The callback looks for the marker object itself, which proves that the new scene is in place
    // before completion is announced.
    operation->OnCompleted([&](AsyncOperation& done) { sawMarker = done.isDone() && SceneManager::FindByName("Marker"); });
    EXPECT_FALSE(operation->isDone());
    EXPECT_EQ("Next", SceneManager::PendingLoad());
    scope.Step();
    EXPECT_TRUE(operation->isDone());
    EXPECT_TRUE(sawMarker);
    int late = 0;
    // A callback added after completion runs at once; no further step is needed.
    operation->OnCompleted([&](AsyncOperation&) { ++late; });
    EXPECT_EQ(1, late);
    // An unregistered scene fails at the call, not later through the operation.
    EXPECT_THROW(SceneManager::LoadSceneAsync("Nowhere"), std::invalid_argument);
}

}  // namespace
}  // namespace engine
