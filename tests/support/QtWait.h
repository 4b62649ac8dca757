#pragma once
// Waiting in tests: processes the window thread's events until a condition holds or
// a generous limit runs out (the limit only ends a broken test; it is not a timing check).

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

#include <functional>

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

}  // namespace orvex::test
