#pragma once
// A few threads that run one caller's work at a time, for the PNG writer's compression. The threads
// are made by the constructor and sleep between batches; a batch is a number of lanes, each one call
// of the same function on a thread of its own, all of them at the same time (so lanes may wait for
// each other, and for the caller, without starving). The caller starts a batch, may go on working
// beside it, and waits for its end before it lets go of anything the lanes use.
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace tarnwick {

class WorkerPool {
  public:
    using LaneWork = void (*)(void* context, int lane);

    // Starts up to `threads` threads; fewer when the system will not make more (Threads() says).
    explicit WorkerPool(int threads);
    // Stops and joins the threads; no batch may be running.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    int Threads() const { return static_cast<int>(threads_.size()); }

    // Runs work(context, lane) for lanes 0 to lanes - 1, each on its own thread, and returns at once.
    // False (and nothing runs) when another batch is running or `lanes` is more than Threads().
    [[nodiscard]] bool Start(int lanes, LaneWork work, void* context);
    // Blocks until every lane of the batch Start began has returned.
    void Wait();

  private:
    void Serve();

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
    std::vector<std::thread> threads_;
};

} // namespace tarnwick
