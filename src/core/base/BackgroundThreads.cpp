#include "core/base/BackgroundThreads.h"

#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace orvex {
namespace {

struct Registry {
    std::mutex mutex;
    std::list<std::thread> threads;
    std::list<std::thread::id> finished;
    std::vector<std::function<void()>> hooks;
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

void AtBackgroundShutdown(std::function<void()> hook) {
    if (!hook) return;
    Registry& r = registry();
    {
        std::lock_guard lock(r.mutex);
        if (!r.shutDown) {
            r.hooks.push_back(std::move(hook));
            return;
        }
    }
    hook();
}

void ShutdownBackground() {
    Registry& r = registry();
    std::vector<std::function<void()>> hooks;
    {
        std::lock_guard lock(r.mutex);
        if (r.shutDown) return;
        // From here on no thread starts and a late hook runs at once.
        r.shutDown = true;
        hooks.swap(r.hooks);
    }
    // Outside the mutex: a hook may end work whose threads still take it on their way out.
    for (const auto& hook : hooks) hook();
    std::list<std::thread> threads;
    {
        std::lock_guard lock(r.mutex);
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

}  // namespace orvex
