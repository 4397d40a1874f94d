#include "tasks/TimerCallback.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tideshell {
namespace {

// Each kind of callable the callback keeps: trivially copyable inline, inline
// with a destructor, a whole std::function inline, and one too large that
// lives on the heap. Every one must be called through every move and be
// destroyed exactly once, by the last holder.
TEST(TimerCallback, EveryKindSurvivesMovesAndIsDestroyedOnce) {
    auto token = std::make_shared<int>(0);
    std::vector<float> calls;
    const auto makeAll = [&] {
        std::vector<TimerCallback> all;
        all.emplace_back([&calls](float elapsed) { calls.push_back(elapsed); });
        all.emplace_back([&calls, token](float elapsed) { calls.push_back(elapsed + *token); });
        all.emplace_back(std::function<void(float)>([&calls, token](float elapsed) { calls.push_back(elapsed); }));
        std::array<char, 64> padding{};
        all.emplace_back([&calls, token, padding](float elapsed) { calls.push_back(elapsed + padding[0]); });
        return all;
    };
    {
        std::vector<TimerCallback> all = makeAll();
        EXPECT_EQ(token.use_count(), 4);
        std::vector<TimerCallback> moved;
        for (auto& callback : all) moved.push_back(std::move(callback));
        for (auto& callback : all) EXPECT_FALSE(callback);
        EXPECT_EQ(token.use_count(), 4);
        for (auto& callback : moved) callback(1.5f);
        EXPECT_EQ(calls, std::vector<float>(4, 1.5f));
        TimerCallback assigned;
        for (auto& callback : moved) assigned = std::move(callback);  // each assignment drops the one before
        EXPECT_EQ(token.use_count(), 2);
    }
    EXPECT_EQ(token.use_count(), 1);
}

TEST(TimerCallback, EmptyCallbackThrowsAsAnEmptyFunctionDoes) {
    TimerCallback empty;
    EXPECT_FALSE(empty);
    EXPECT_THROW(empty(0.0f), std::bad_function_call);
    TimerCallback wrapsEmpty{std::function<void(float)>()};
    EXPECT_TRUE(wrapsEmpty);
    EXPECT_THROW(wrapsEmpty(0.0f), std::bad_function_call);
}

}  // namespace
}  // namespace tideshell
