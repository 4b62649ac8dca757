#pragma once
// The whole number a value text holds, as people read the values of the window: the
// first run of digits, digit-group commas between digits removed ("约 9,222 " is 9222,
// "4180508" is 4180508, "收录0页" is 0). Texts without a digit ("X", "...", blanks,
// the empty text) hold none, which is not zero. Pure; any thread.

#include <QStringView>
#include <QtGlobal>
#include <optional>

namespace orvex {

// std::nullopt when the text holds no digit, or a run too long to be a count (more
// than 2^53, beyond what a double or a JSON number holds exactly).
std::optional<qint64> WholeNumber(QStringView text);

}  // namespace orvex
