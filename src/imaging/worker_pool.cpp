#include "imaging/worker_pool.h"

#include <algorithm>
#include <new>
#include <system_error>

namespace tarnwick {

WorkerPool::WorkerPool(int threads, std::chrono::milliseconds idle)
    : capacity_(threads > 0 ? threads : 0), idle_(idle) {}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ending_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

int WorkerPool::LiveThreads() {
    std::lock_guard<std::mutex> lock(mutex_);
    return alive_;
}

bool WorkerPool::Start(int lanes, LaneWork work, void* context) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Every lane needs a thread of its own at once: a lane waiting for another that no thread had
    // taken would wait for ever.
    if (busy_ || lanes < 1 || lanes > capacity_)
        return false;
    busy_ = true; // from here no other batch starts, while the lock is let go below

    // Threads that ended after their idle time have returned from Serve: joining them is quick, but
    // not under the lock, which they may be about to let go of.
    std::vector<std::thread> ended;
    for (auto it = threads_.begin(); it != threads_.end();) {
        if (std::find(finished_.begin(), finished_.end(), it->get_id()) != finished_.end()) {
            ended.push_back(std::move(*it));
            it = threads_.erase(it);
        } else {
            ++it;
        }
    }
    finished_.clear();
    if (!ended.empty()) {
        lock.unlock();
        for (std::thread& t : ended)
            t.join();
        lock.lock();
    }

    // Between batches every live thread sleeps, so it takes a lane once there are lanes to take.
    try {
        threads_.reserve(threads_.size() + static_cast<std::size_t>(lanes));
        while (alive_ < lanes) {
            threads_.emplace_back(&WorkerPool::Serve, this);
            ++alive_;
        }
    } catch (const std::system_error&) {
        busy_ = false; // the threads made stay, asleep, for the next batch or until their idle time
        return false;
    } catch (const std::bad_alloc&) {
        busy_ = false;
        return false;
    }
    work_ = work;
    context_ = context;
    lanes_ = lanes;
    taken_ = 0;
    running_ = lanes;
    lock.unlock();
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
        wake_.wait_for(lock, idle_, [this] { return ending_ || taken_ < lanes_; });
        if (taken_ < lanes_) {
            const int lane = taken_++;
            const LaneWork work = work_;
            void* const context = context_;
            lock.unlock();
            work(context, lane);
            lock.lock();
            if (--running_ == 0)
                done_.notify_all();
            continue;
        }
        // Ending, or idle for the pool's idle time with no lane to take.
        --alive_;
        finished_.push_back(std::this_thread::get_id());
        return;
    }
}

} // namespace tarnwick
