#include "engine/Event.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

TEST(Event, HandlersRunInOrderAndChangesDuringARaiseCountFromTheNext) {
    Event<int> event("test");
    std::vector<std::string> calls;
    int second = 0;
    int first = event.Add([&](int v) {
        calls.push_back("first " + std::to_string(v));
        event.Remove(second);  // second still runs in this raise
        event.Add([&](int) { calls.push_back("late"); });
    });
    second = event.Add([&](int v) { calls.push_back("second " + std::to_string(v)); });
    event.Raise(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1", "second 1"}));
    EXPECT_TRUE(event.Remove(first));
    EXPECT_FALSE(event.Remove(first));
    calls.clear();
    event.Raise(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"late"}));
}

TEST(Event, KeyedHandlersAreRemovedByKeyOneAtATimeAndThrowingOnesAreLogged) {
    Event<> event;
    int a = 0, b = 0;
    const int keyA = 0, keyB = 0;
    event.Add([&] { ++a; }, &keyA);
    event.Add([&] { ++a; }, &keyA);
    event.Add([&] { throw std::runtime_error("handler failed"); });
    event.Add([&] { ++b; }, &keyB);
    int logged = 0;
    auto sub = Log::Subscribe([&](const std::string&, const std::string&, LogType t) { logged += t == LogType::Exception; });
    event.Raise();
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);  // after the throwing one
    EXPECT_EQ(logged, 1);
    EXPECT_TRUE(event.RemoveKey(&keyA));
    EXPECT_EQ(event.count(), 3);
    EXPECT_FALSE(event.RemoveKey(nullptr));
    EXPECT_EQ(event.Add(nullptr), 0);
}

}  // namespace
}  // namespace engine
