#include "core/base/FileQueue.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "core/base/BackgroundThreads.h"

namespace orvex {
namespace {

using Clock = std::chrono::steady_clock;

struct SerialQueue {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    std::multimap<Clock::time_point, std::function<void()>> later;  // by the moment they are due
    std::thread thread;
    bool stopping = false;
    bool started = false;

    // The next task to run, or nothing once stopping and everything has run.
    std::function<void()> next() {
        std::unique_lock lock(mutex);
        for (;;) {
            if (!tasks.empty()) {
                std::function<void()> task = std::move(tasks.front());
                tasks.pop_front();
                return task;
            }
            if (!later.empty() && (stopping || later.begin()->first <= Clock::now())) {
                std::function<void()> task = std::move(later.begin()->second);
                later.erase(later.begin());
                return task;
            }
            if (stopping) return {};
            if (later.empty())
                wake.wait(lock);
            else
                wake.wait_until(lock, later.begin()->first);
        }
    }

    void loop() {
        while (std::function<void()> task = next()) task();
    }

    // The shutdown hook: no new task, the posted ones run (those for later at once), the
    // thread is joined.
    void stop() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
            wake.notify_all();
        }
        if (thread.joinable() && thread.get_id() != std::this_thread::get_id()) thread.join();
    }

    // Called with the mutex held.
    void startIfNeeded() {
        if (started) return;
        started = true;
        thread = std::thread([this] { loop(); });
    }
};

SerialQueue& serialQueue() {
    // Never destroyed: the thread may still run while main()'s statics go. The hook is
    // added when the queue is made, so a queue first used after the shutdown is stopped
    // at once and drops its tasks.
    static SerialQueue* q = [] {
        auto* queue = new SerialQueue;
        AtBackgroundShutdown([queue] { queue->stop(); });
        return queue;
    }();
    return *q;
}

}  // namespace

bool RunSerial(std::function<void()> fn) {
    SerialQueue& q = serialQueue();
    std::lock_guard lock(q.mutex);
    if (q.stopping) return false;
    q.tasks.push_back(std::move(fn));
    q.startIfNeeded();
    q.wake.notify_one();
    return true;
}

bool RunSerialAt(std::chrono::steady_clock::time_point when, std::function<void()> fn) {
    SerialQueue& q = serialQueue();
    std::lock_guard lock(q.mutex);
    if (q.stopping) return false;
    q.later.emplace(when, std::move(fn));
    q.startIfNeeded();
    q.wake.notify_one();
    return true;
}

}  // namespace orvex
