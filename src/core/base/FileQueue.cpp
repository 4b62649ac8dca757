#include "core/base/FileQueue.h"

#include "core/base/BackgroundThreads.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace orvex {
namespace {

struct SerialQueue {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    std::thread thread;
    bool stopping = false;
    bool started = false;

    void loop() {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return stopping || !tasks.empty(); });
                if (tasks.empty()) return;   // stopping, and nothing left to do
                task = std::move(tasks.front());
                tasks.pop_front();
            }
            task();
        }
    }

    // The shutdown hook: no new task, the posted ones run, the thread is joined.
    void stop() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
            wake.notify_all();
        }
        if (thread.joinable() && thread.get_id() != std::this_thread::get_id()) thread.join();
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

void RunSerial(std::function<void()> fn) {
    SerialQueue& q = serialQueue();
    std::lock_guard lock(q.mutex);
    if (q.stopping) return;
    q.tasks.push_back(std::move(fn));
    if (!q.started) {
        q.started = true;
        q.thread = std::thread([&q] { q.loop(); });
    }
    q.wake.notify_one();
}

}  // namespace orvex
