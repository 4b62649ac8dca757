#pragma once
// The whole number a value text holds, as people read the values of the window: the
// first run of digits, with the digit-group commas inside it removed ("约 9,222 " is
// 9222, "4180508" is 4180508, "收录0页" is 0). A comma groups digits only between a
// digit and exactly three digits, so "4,5" holds 4. Texts without a digit ("X", "...",
// blanks, the empty text) hold none, which is not zero. Pure; any thread.

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <optional>

namespace orvex {

// The digits of that number without leading zeros ("0" for zero), whatever their
// length; std::nullopt when the text holds no digit.
std::optional<QString> WholeNumberDigits(QStringView text);

// The same number as an integer; std::nullopt also for a run too long to be a count
// (more than 2^53, beyond what a double or a JSON number holds exactly).
std::optional<qint64> WholeNumber(QStringView text);

}  // namespace orvex
