#pragma once
// A few threads that run one caller's work at a time, for the PNG writer's compression. A batch is
// a number of lanes, each one call of the same function on a thread of its own, all of them at the
// same time (so lanes may wait for each other, and for the caller, without starving). The caller
// starts a batch, may go on working beside it, and waits for its end before it lets go of anything
// the lanes use.
//
// The threads are made by the first batch that needs them and sleep between batches; one that has
// had no lane for the pool's idle time ends, so a pool left alone holds no thread (a sleeping thread
// costs about 1 MiB of private memory under Wine) and the next batch makes them again.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace tarnwick {

class WorkerPool {
  public:
    using LaneWork = void (*)(void* context, int lane);

    // Up to `threads` threads, none made yet.
    WorkerPool(int threads, std::chrono::milliseconds idle);
    // Ends and joins the threads; no batch may be running.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The most lanes a batch may have.
    int Threads() const { return capacity_; }
    // The threads alive now, asleep or running a lane.
    int LiveThreads();

    // Runs work(context, lane) for lanes 0 to lanes - 1, each on its own thread, and returns at once.
    // False (and nothing runs) when another batch is running, `lanes` is more than Threads(), or the
    // system would not make the threads it needed.
    [[nodiscard]] bool Start(int lanes, LaneWork work, void* context);
    // Blocks until every lane of the batch Start began has returned.
    void Wait();

  private:
    void Serve();

    const int capacity_;
    const std::chrono::milliseconds idle_;
    std::mutex mutex_;
    std::condition_variable wake_; // to the threads: a batch has lanes to take, or the pool is ending
    std::condition_variable done_; // to the caller: the last lane of the batch has returned
    LaneWork work_ = nullptr;
    void* context_ = nullptr;
    int lanes_ = 0;   // lanes of the running batch
    int taken_ = 0;   // of them, taken by a thread
    int running_ = 0; // not yet returned
    bool busy_ = false;
    bool ending_ = false;
    int alive_ = 0;                         // threads in Serve that have not decided to end
    std::vector<std::thread> threads_;      // every thread not yet joined
    std::vector<std::thread::id> finished_; // of them, those that have ended or are ending
};

} // namespace tarnwick
