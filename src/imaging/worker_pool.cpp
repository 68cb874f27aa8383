#include "imaging/worker_pool.h"

#include <new>
#include <system_error>

namespace tarnwick {

WorkerPool::WorkerPool(int threads) {
    // A thread the system refuses (no memory for its stack) leaves the pool smaller, not broken:
    // the writer asks Threads() and uses what there is.
    try {
        threads_.reserve(static_cast<std::size_t>(threads > 0 ? threads : 0));
        for (int i = 0; i < threads; ++i)
            threads_.emplace_back(&WorkerPool::Serve, this);
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ending_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

bool WorkerPool::Start(int lanes, LaneWork work, void* context) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Every lane needs a thread of its own at once: a lane waiting for another that no thread
        // had taken would wait for ever.
        if (busy_ || lanes < 1 || lanes > Threads())
            return false;
        busy_ = true;
        work_ = work;
        context_ = context;
        lanes_ = lanes;
        taken_ = 0;
        running_ = lanes;
    }
    wake_.notify_all();
    return true;
}

void WorkerPool::Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!busy_)
        return;
    done_.wait(lock, [this] { return running_ == 0; });
    busy_ = false;
    lanes_ = 0;
    taken_ = 0;
}

void WorkerPool::Serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return ending_ || taken_ < lanes_; });
        if (taken_ >= lanes_)
            return; // ending, and no lane left to take
        const int lane = taken_++;
        const LaneWork work = work_;
        void* const context = context_;
        lock.unlock();
        work(context, lane);
        lock.lock();
        if (--running_ == 0)
            done_.notify_all();
    }
}

} // namespace tarnwick
