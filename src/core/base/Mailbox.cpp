#include "core/base/Mailbox.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <atomic>
#include <deque>
#include <mutex>

namespace orvex {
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

#include "Mailbox.moc"
