// The pool under the PNG writer: every lane of a batch runs at the same time (the writer's lanes wait
// for each other), one batch at a time, batch after batch, and no thread lives longer than it must.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "imaging/worker_pool.h"

namespace tarnwick {
namespace {

// Every lane waits at a barrier for all the others: a lane that no thread ran would keep the rest
// waiting (up to a limit, so that a fault fails the test instead of hanging it).
struct Barrier {
    explicit Barrier(int lanes) : lanes(lanes) {}
    static void Run(void* self, int lane) {
        auto& b = *static_cast<Barrier*>(self);
        std::unique_lock<std::mutex> lock(b.mutex);
        b.seen.insert(lane);
        b.threads.insert(std::this_thread::get_id());
        b.changed.notify_all();
        if (!b.changed.wait_for(lock, std::chrono::seconds(20),
                                [&] { return int(b.seen.size()) == b.lanes; }))
            b.timedOut = true;
    }
    const int lanes;
    std::mutex mutex;
    std::condition_variable changed;
    std::set<int> seen;
    std::set<std::thread::id> threads;
    bool timedOut = false;
};

using namespace std::chrono_literals;

TEST(WorkerPool, RunsEveryLaneOfABatchAtOnceOnThreadsOfItsOwn) {
    WorkerPool pool(4, 1min);
    ASSERT_EQ(pool.Threads(), 4);
    for (int lanes : {1, 3, 4, 4, 2}) {
        SCOPED_TRACE(testing::Message() << lanes << " lanes");
        Barrier barrier(lanes);
        ASSERT_TRUE(pool.Start(lanes, Barrier::Run, &barrier));
        pool.Wait();
        EXPECT_FALSE(barrier.timedOut);
        std::set<int> every;
        for (int lane = 0; lane < lanes; ++lane)
            every.insert(lane);
        EXPECT_EQ(barrier.seen, every);
        EXPECT_EQ(barrier.threads.size(), std::size_t(lanes));
        EXPECT_EQ(barrier.threads.count(std::this_thread::get_id()), 0u);
    }
}

TEST(WorkerPool, RefusesASecondBatchAndMoreLanesThanThreads) {
    WorkerPool pool(2, 1min);
    ASSERT_EQ(pool.Threads(), 2);
    auto nothing = [](void*, int) {};
    EXPECT_FALSE(pool.Start(3, nothing, nullptr));
    EXPECT_FALSE(pool.Start(0, nothing, nullptr));

    // A batch held open by its lane: a second start must not run beside it.
    struct Held {
        static void Run(void* self, int) {
            auto& h = *static_cast<Held*>(self);
            std::unique_lock<std::mutex> lock(h.mutex);
            h.running = true;
            h.changed.notify_all();
            h.changed.wait_for(lock, std::chrono::seconds(20), [&] { return h.release; });
        }
        std::mutex mutex;
        std::condition_variable changed;
        bool running = false, release = false;
    } held;
    std::atomic<int> extra{0};
    ASSERT_TRUE(pool.Start(1, Held::Run, &held));
    {
        std::unique_lock<std::mutex> lock(held.mutex);
        ASSERT_TRUE(held.changed.wait_for(lock, std::chrono::seconds(20), [&] { return held.running; }));
    }
    EXPECT_FALSE(pool.Start(
        1, [](void* n, int) { ++*static_cast<std::atomic<int>*>(n); }, &extra));
    {
        std::lock_guard<std::mutex> lock(held.mutex);
        held.release = true;
    }
    held.changed.notify_all();
    pool.Wait();
    EXPECT_EQ(extra.load(), 0);
    // Free again once the batch has ended.
    ASSERT_TRUE(pool.Start(
        2, [](void* n, int) { ++*static_cast<std::atomic<int>*>(n); }, &extra));
    pool.Wait();
    EXPECT_EQ(extra.load(), 2);
}

TEST(WorkerPool, MakesItsThreadsForABatchAndEndsThemWhenIdle) {
    WorkerPool pool(3, 50ms);
    EXPECT_EQ(pool.LiveThreads(), 0) << "no thread before the first batch";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        Barrier barrier(3);
        ASSERT_TRUE(pool.Start(3, Barrier::Run, &barrier));
        pool.Wait();
        EXPECT_FALSE(barrier.timedOut);
        EXPECT_EQ(barrier.threads.size(), 3u);
        // The idle time passes: every thread ends, and the next round makes them again.
        const auto limit = std::chrono::steady_clock::now() + 20s;
        while (pool.LiveThreads() > 0 && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(10ms);
        EXPECT_EQ(pool.LiveThreads(), 0);
    }
}

TEST(WorkerPool, StartsBatchesWhileItsThreadsAreEnding) {
    // An idle time of a millisecond: threads end between batches, some just as the next one starts,
    // and must be joined and made again without a lane left without a thread.
    WorkerPool pool(3, 1ms);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const int lanes = 1 + round % 3;
        Barrier barrier(lanes);
        ASSERT_TRUE(pool.Start(lanes, Barrier::Run, &barrier));
        pool.Wait();
        ASSERT_FALSE(barrier.timedOut);
        ASSERT_EQ(int(barrier.seen.size()), lanes);
        if (round % 4 == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(500 * (round % 5)));
    }
}

} // namespace
} // namespace tarnwick
