/*
 * Completes an awaiter by hand and checks that the routine waiting on it finishes inside that call
 * with 41 + 1 = 42.
 */
#include <gtest/gtest.h>

#include "tasks/GameAwaiter.h"

namespace tideshell {
namespace {

GameAwaiter<int> AddOne(GameAwaiter<int> source) { co_return co_await source + 1; }

TEST(GameAwaiterSmoke, RoutineResumesInsideCompletion) {
    GameAwaiter<int> source;
    auto routine = AddOne(source);
    EXPECT_FALSE(routine.IsCompleted());
    source.SetResult(41);
    ASSERT_TRUE(routine.IsCompleted());
    EXPECT_EQ(routine.GetResult(), 42);
}

}  // namespace
}  // namespace tideshell
