/*
 * Pins down how Event raises its handlers: in order of subscription, over the set that existed
 * when the raise began, and with a throwing handler kept apart from the rest.
 */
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
    int first = event.Subscribe([&](int v) {
        calls.push_back("first " + std::to_string(v));
        // The id is captured by reference because it is assigned only after this handler has been
        // subscribed.
        event.Unsubscribe(second);  // second still runs in this raise
        event.Subscribe([&](int) { calls.push_back("late"); });
    });
    second = event.Subscribe([&](int v) { calls.push_back("second " + std::to_string(v)); });
    event.Raise(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1", "second 1"}));
    EXPECT_TRUE(event.Unsubscribe(first));
    EXPECT_FALSE(event.Unsubscribe(first));
    calls.clear();
    event.Raise(2);
    // The first raise removed "second" and added "late", and "first" was unsubscribed since, so
    // one handler is left.
    EXPECT_EQ(calls, (std::vector<std::string>{"late"}));
    // A null handler is not subscribed and yields id 0.
    EXPECT_EQ(event.Subscribe(nullptr), 0);
}

TEST(Event, AThrowingHandlerIsLoggedAndTheOthersStillRun) {
    Event<> event;
    int after = 0, logged = 0;
    event.Subscribe([] { throw std::runtime_error("handler failed"); });
    event.Subscribe([&] { ++after; });
    auto sub = Log::Subscribe([&](const std::string&, const std::string&, LogType t) { logged += t == LogType::Exception; });
    event.Raise();
    EXPECT_EQ(after, 1);
    EXPECT_EQ(logged, 1);
}

}  // namespace
}  // namespace engine
