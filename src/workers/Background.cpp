#include "workers/Background.h"

#include "fetch/Fetch.h"

#include <QMetaObject>
#include <QPointer>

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

}  // namespace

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

void PostTo(QObject* receiver, std::function<void()> fn) {
    if (!receiver) return;
    // The receiver as context object: Qt drops the call when it has been destroyed.
    QMetaObject::invokeMethod(receiver, std::move(fn), Qt::QueuedConnection);
}

}  // namespace orvex
