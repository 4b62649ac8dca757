#include "core/base/Background.h"

#include "core/fetch/Fetch.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <thread>

namespace orvex {
namespace {

struct Registry {
    std::mutex mutex;
    std::list<std::thread> threads;
    std::list<std::thread::id> finished;
    int running = 0;
    bool shutDown = false;
};

Registry& registry() {
    static Registry* r = new Registry;  // never destroyed: threads may still use it at exit
    return *r;
}

// Joins the threads that have ended; called with the mutex held.
void reapLocked(Registry& r) {
    for (auto id : r.finished) {
        for (auto it = r.threads.begin(); it != r.threads.end(); ++it) {
            if (it->get_id() == id) {
                it->join();
                r.threads.erase(it);
                break;
            }
        }
    }
    r.finished.clear();
}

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
};

SerialQueue& serialQueue() {
    static SerialQueue* q = new SerialQueue;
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

void RunInBackground(std::function<void()> fn) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    reapLocked(r);
    if (r.shutDown) return;
    ++r.running;
    r.threads.emplace_back([fn = std::move(fn)] {
        fn();
        Registry& reg = registry();
        std::lock_guard l(reg.mutex);
        --reg.running;
        reg.finished.push_back(std::this_thread::get_id());
    });
}

void ShutdownBackground() {
    RequestFetchShutdown();
    {
        SerialQueue& q = serialQueue();
        {
            std::lock_guard lock(q.mutex);
            q.stopping = true;
            q.wake.notify_all();
        }
        if (q.thread.joinable() && q.thread.get_id() != std::this_thread::get_id()) q.thread.join();
    }
    std::list<std::thread> threads;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        r.shutDown = true;
        threads.swap(r.threads);
        r.finished.clear();
    }
    for (auto& t : threads) {
        if (t.joinable() && t.get_id() != std::this_thread::get_id()) t.join();
    }
}

int RunningBackgroundThreads() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.running;
}

namespace {

// Calls for the application object wait in a queue of our own, under a mutex of our
// own, and Qt carries only a bare "drain one" across the threads. The hand-over is then
// one that every tool sees (the thread checker cannot see inside Qt's event queue),
// and the order is ours: a call goes into the queue and its drain into Qt's queue in
// one step, so calls of one thread run in the order they were posted, whatever else
// that thread posts.
class Mailbox final : public QObject {
    Q_OBJECT
public:
    void post(std::function<void()> fn) {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(std::move(fn));
        QMetaObject::invokeMethod(this, "drainOne", Qt::QueuedConnection);
    }

    Q_INVOKABLE void drainOne() {
        std::function<void()> fn;
        {
            std::lock_guard lock(m_mutex);
            if (m_calls.empty()) return;
            fn = std::move(m_calls.front());
            m_calls.pop_front();
        }
        fn();
    }

private:
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_calls;
};

// Made on the application's thread when the application object is constructed, before
// any background thread can post, and kept for the rest of the process.
std::atomic<Mailbox*> g_mailbox{nullptr};

void createApplicationMailbox() { g_mailbox.store(new Mailbox, std::memory_order_release); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(createApplicationMailbox)

void PostTo(QObject* receiver, std::function<void()> fn) {
    if (!receiver) return;
    Mailbox* mailbox = g_mailbox.load(std::memory_order_acquire);
    if (mailbox && receiver == QCoreApplication::instance()) {
        mailbox->post(std::move(fn));
        return;
    }
    // The receiver as context object: Qt drops the call when it has been destroyed.
    QMetaObject::invokeMethod(receiver, std::move(fn), Qt::QueuedConnection);
}

}  // namespace orvex

#include "Background.moc"
