#pragma once
// Waiting in tests: processes the window thread's events until a condition holds or
// a generous limit runs out (the limit only ends a broken test; it is not a timing check),
// or waits for the file thread while the window thread's events stay queued.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <functional>
#include <future>

#include "core/base/FileQueue.h"

namespace orvex::test {

inline bool WaitUntil(const std::function<bool()>& condition, int limitMs = 60000) {
    QDeadlineTimer deadline(limitMs);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QTest::qWait(1);
    }
    return true;
}

// Blocks until the file thread has done what it was handed so far, without running the
// window thread's events: the results it posted are queued, none of them handled yet.
// (Only a test waits like this; the window never does.)
inline void WaitForFileThread() {
    std::promise<void> reached;
    std::future<void> done = reached.get_future();
    RunSerial([&reached] { reached.set_value(); });
    done.wait();
}

}  // namespace orvex::test
