#include "core/base/DateText.h"

#include <mutex>

namespace orvex {
namespace {
std::mutex g_clockMutex;
std::function<QDateTime()> g_clock;
}  // namespace

QString ShortDate(const QDate& date) {
    return QString::number(date.year()) + QLatin1Char('-') + QString::number(date.month()) +
           QLatin1Char('-') + QString::number(date.day());
}

QString GeneralDateTime(const QDateTime& dateTime) {
    return ShortDate(dateTime.date()) + QLatin1Char(' ') +
           dateTime.time().toString(QStringLiteral("H:mm:ss"));
}

QDateTime Now() {
    std::function<QDateTime()> clock;
    {
        std::lock_guard lock(g_clockMutex);
        clock = g_clock;
    }
    return clock ? clock() : QDateTime::currentDateTime();
}

void SetClockForTesting(std::function<QDateTime()> clock) {
    std::lock_guard lock(g_clockMutex);
    g_clock = std::move(clock);
}

}  // namespace orvex
