#pragma once
// The system's date forms and its clock (a seam, so tests fix today's date).

#include <QDateTime>
#include <QString>
#include <functional>

namespace orvex {

// Short date form: year-month-day without leading zeros, joined by "-" (2011-2-25).
QString ShortDate(const QDate& date);
// General date-and-time form: the short date, one blank and H:mm:ss (2011-2-25 9:05:07).
QString GeneralDateTime(const QDateTime& dateTime);

// The local date and time now; tests may replace it (thread-safe).
QDateTime Now();
void SetClockForTesting(std::function<QDateTime()> clock);  // empty: the real clock

}  // namespace orvex
