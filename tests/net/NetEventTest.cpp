// Subscribers changing the event while it is raised.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/NetEvent.h"

namespace tideshell {
namespace {

TEST(NetEvent, ChangesDuringARaiseTakeEffectAtTheNext) {
    NetEvent<int> event;
    std::vector<std::string> calls;
    int self = 0;
    // Removes itself (its own handler is then no longer listed) and adds
    // another, one raise deep inside the first.
    self = event.Subscribe([&](int value) {
        calls.push_back("self " + std::to_string(value));
        event.Unsubscribe(self);
        event.Subscribe([&](int later) { calls.push_back("added " + std::to_string(later)); });
        if (value == 1) event.Raise(2);
        calls.push_back("self still runs " + std::to_string(value));
    });
    event.Subscribe([&](int value) { calls.push_back("other " + std::to_string(value)); });
    event.Raise(1);
    event.Raise(3);
    const std::vector<std::string> expected = {
        "self 1",  "other 2", "added 2", "self still runs 1", "other 1", "other 3", "added 3",
    };
    EXPECT_EQ(calls, expected);
}

}  // namespace
}  // namespace tideshell
