// The tideserver executable as the demo runs it: flags, the in-band fault
// commands, and a clean stop on SIGTERM.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "NetTestRig.h"
#include "testkit/TideServerProcess.h"

namespace tideshell {
namespace {

using TideServerProcessTest = NetTestRig;

TEST_F(TideServerProcessTest, FixtureFaultCommandsAndStop) {
    testkit::TideServerProcess process({"--seed", "9", "--notify-every", "20"});
    std::optional<bool> connected;
    net_->Connect("127.0.0.1", process.Port(), 3000, [&](bool ok) { connected = ok; });
    ASSERT_TRUE(RunUntil([&] { return connected.has_value(); }));
    ASSERT_TRUE(*connected);
    std::string grant;
    Request("LoginReq", "", [&](std::optional<NetComponent::Payload> answer) { grant.assign(answer->begin(), answer->end()); });
    ASSERT_TRUE(RunUntil([&] { return !grant.empty(); }));
    const auto split = grant.find('\n');
    ASSERT_EQ(split, 36u);  // a GUID text
    net_->SetEncryptProtocolKey(grant.substr(0, split), std::vector<std::uint8_t>(grant.begin() + 37, grant.end()));

    // Timed notifications from the flag.
    ASSERT_TRUE(RunUntil([&] { return !notifications.empty(); }));
    EXPECT_EQ(notifications[0].first, "TickNtf");

    // The server drops the connection on command; the session resumes.
    Request("FaultReq", "drop");
    ASSERT_TRUE(RunUntil([&] { return CountLogs("重连成功") == 1; }));
    Echo("after drop");
    Request("FaultReq", "malformed mark3");
    ASSERT_TRUE(RunUntil([&] { return answers.size() == 1 && CountLogs("不支持的控制标记：3") == 1; }));
    EXPECT_EQ(answers[0], "after drop");

    // Refused reconnects end the session with the server's code.
    Request("FaultReq", "refuse 7");
    Request("FaultReq", "drop");
    ASSERT_TRUE(RunUntil([&] { return !errors.empty(); }));
    EXPECT_EQ(errors, (std::vector<std::string>{"网络恢复失败，错误码：7"}));

    const int status = process.Stop();
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace tideshell
