/*
 * Tests a last-in, first-out object pool, its checks on bad releases, and the list and dictionary
 * pools. Get reuses an idle object if there is one and makes a new one otherwise; countAll is the
 * number made, split into active and inactive. A static strict flag in PoolChecks decides what a
 * bad release does: when off, it is logged and dropped if seen, and when on, it throws. The
 * fixture resets that flag around each test and gathers logged errors.
 */
#include "basic/CObjectPool.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "basic/CDictionaryPool.h"
#include "basic/CListPool.h"

namespace tideshell {
namespace {

struct Item {
    // The pool's error messages quote this text, so serial shows which object was released twice.
    std::string ToString() const { return "item " + std::to_string(serial); }
    int serial = 0;
};

struct PoolTest : ::testing::Test {
    void SetUp() override { PoolChecks::SetStrict(false); }
    // The flag would otherwise stay on for the next test, even when a failed assertion ends this
    // one early.
    void TearDown() override { PoolChecks::SetStrict(false); }
    std::vector<std::string> errors;
    // Members are destroyed in reverse order, so the subscription goes before the vector its
    // callback writes to; keep it declared after errors.
    engine::Log::Subscription subscription = engine::Log::Subscribe(
        [this](const std::string& message, const std::string&, engine::LogType type) {
            if (type == engine::LogType::Error) errors.push_back(message);
        });
};

TEST_F(PoolTest, CountsAndLastReleasedComesBackFirst) {
    int gets = 0, releases = 0;
    CObjectPool<Item> pool([&](Item&) { ++gets; }, [&](Item&) { ++releases; });
    auto a = pool.Get();
    auto b = pool.Get();
    EXPECT_NE(a, b);
    EXPECT_EQ(pool.countAll(), 2);
    EXPECT_EQ(pool.countActive(), 2);
    pool.Release(a);
    pool.Release(b);
    EXPECT_EQ(pool.countInactive(), 2);
    EXPECT_EQ(pool.countActive(), 0);
    // Reuse makes nothing new, so countAll stays at 2 while the get callback runs a third time.
    EXPECT_EQ(pool.Get(), b);
    EXPECT_EQ(pool.countAll(), 2);
    EXPECT_EQ(gets, 3);
    EXPECT_EQ(releases, 2);
}

TEST_F(PoolTest, ImmediateDoubleReleaseIsLoggedAndIgnored) {
    CObjectPool<Item> pool;
    auto a = pool.Get();
    a->serial = 7;
    pool.Release(a);
    pool.Release(a);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0],
              "Internal error. Trying to destroy object that is already released to pool. on peek. element = item 7");
    EXPECT_EQ(pool.countInactive(), 1);

    pool.Release(nullptr);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[1], "CObjectPools::CheckExist element = ");
    EXPECT_EQ(pool.countInactive(), 1);
}

TEST_F(PoolTest, OnlyTheTopIsComparedWithoutStrictChecks) {
    CObjectPool<Item> pool;
    auto a = pool.Get();
    auto b = pool.Get();
    pool.Release(a);
    pool.Release(b);
    // Now b is on top, so this second release of a goes unnoticed: three idle entries for two
    // objects.
    pool.Release(a);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(pool.countInactive(), 3);
}

TEST_F(PoolTest, StrictChecksRaiseOnAnyDuplicate) {
    PoolChecks::SetStrict(true);
    CObjectPool<Item> pool;
    auto a = pool.Get();
    auto b = pool.Get();
    pool.Release(a);
    try {
        pool.Release(a);
        FAIL() << "no error on the immediate duplicate";
    } catch (const std::logic_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Internal error. Trying to destroy object that is already released to pool. on peek. element = item 0");
    }
    // With b above a, the next duplicate lies below the top. Only strict checks look that deep,
    // and their message lacks "on peek".
    pool.Release(b);
    try {
        pool.Release(a);
        FAIL() << "no error on the earlier duplicate";
    } catch (const std::logic_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Internal error. Trying to destroy object that is already released to pool. element = item 0");
    }
    EXPECT_THROW(pool.Release(nullptr), std::logic_error);
    EXPECT_EQ(pool.countInactive(), 2);
    EXPECT_TRUE(errors.empty());
}

TEST_F(PoolTest, ListsAndDictionariesComeBackEmpty) {
    auto list = CListPool<int>::Get();
    list->assign({1, 2, 3});
    CListPool<int>::Release(list);
    auto again = CListPool<int>::Get();
    // Getting the same object back proves that the list was emptied and not replaced by a fresh
    // one.
    EXPECT_EQ(again, list);
    EXPECT_TRUE(again->empty());

    auto dictionary = CDictionaryPool<std::string, int>::Get();
    (*dictionary)["a"] = 1;
    CDictionaryPool<std::string, int>::Release(dictionary);
    using Pool = CDictionaryPool<std::string, int>;
    EXPECT_TRUE(Pool::Get()->empty());
}

TEST_F(PoolTest, SharedBetweenThreads) {
    CObjectPool<Item> pool;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&pool] {
            for (int i = 0; i < 2000; ++i) pool.Release(pool.Get());
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(pool.countActive(), 0);
    // Each thread holds at most one object at a time, so four are enough. Fewer may be made,
    // depending on how the threads interleave.
    EXPECT_LE(pool.countAll(), 4);
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace tideshell
