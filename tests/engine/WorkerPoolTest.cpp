/*
 * Checks that a parallel loop covers its index range once, shares the work among threads, finishes
 * when called from the pool's own worker and passes on failures. The loop bodies record what ran
 * in atomics or under a mutex, because they may run at the same time. The results are read after
 * ParallelFor has returned.
 */
#include "engine/WorkerPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace engine {
namespace {

TEST(WorkerPoolTest, ParallelForRunsEveryIndexOnceAcrossThreads) {
    WorkerPool pool(4);
    std::vector<std::atomic<int>> runs(64);
    std::mutex mutex;
    std::vector<std::thread::id> threads;
    pool.ParallelFor(runs.size(), [&](std::size_t i) {
        runs[i].fetch_add(1);
        // Long enough that the helpers take indices too.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Several bodies can append at once and the vector is not synchronised, so the lock must
        // cover the push.
        std::lock_guard lock(mutex);
        threads.push_back(std::this_thread::get_id());
    });
    for (std::size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i].load(), 1) << i;
    // std::unique drops only neighbouring duplicates, so the ids are sorted first. What remains is
    // the number of distinct threads.
    std::sort(threads.begin(), threads.end());
    EXPECT_GT(std::unique(threads.begin(), threads.end()) - threads.begin(), 1);
    // An empty range must return without calling the body.
    pool.ParallelFor(0, [](std::size_t) { FAIL() << "no index to run"; });
}

// A job of a one-thread pool that fans out: no worker is free to help, so
// the job runs every index itself instead of waiting for one.
TEST(WorkerPoolTest, ParallelForFromTheOnlyWorkerRunsTheIndicesItself) {
    WorkerPool pool(1);
    std::promise<int> sum;
    auto result = sum.get_future();
    pool.Submit([&] {
        std::atomic<int> total{0};
        pool.ParallelFor(10, [&](std::size_t i) { total += static_cast<int>(i); });
        sum.set_value(total.load());
    });
    // The bounded wait reports a stuck job as a failed assertion, where get() alone would block.
    ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // The indices 0 to 9 add up to 45.
    EXPECT_EQ(result.get(), 45);
}

TEST(WorkerPoolTest, ParallelForRethrowsAFailureOnceEveryIndexRan) {
    WorkerPool pool(3);
    std::atomic<int> ran{0};
    EXPECT_THROW(pool.ParallelFor(20,
                                  [&](std::size_t i) {
                                      ++ran;
                                      // Indices 3, 10 and 17 throw. The caller gets one exception,
                                      // and the other indices must still have run.
                                      if (i % 7 == 3) throw std::runtime_error("index " + std::to_string(i));
                                  }),
                 std::runtime_error);
    EXPECT_EQ(ran.load(), 20);
}

}  // namespace
}  // namespace engine
