#include "core/base/WholeNumber.h"

namespace orvex {
namespace {

constexpr qint64 kLargest = qint64(1) << 53;

bool isDigitAt(QStringView text, qsizetype i) {
    return i >= 0 && i < text.size() && text[i] >= u'0' && text[i] <= u'9';
}

// A "," at i that groups digits: a digit before it, exactly three after it.
bool isGroupCommaAt(QStringView text, qsizetype i) {
    return text[i] == u',' && isDigitAt(text, i - 1) && isDigitAt(text, i + 1) &&
           isDigitAt(text, i + 2) && isDigitAt(text, i + 3) && !isDigitAt(text, i + 4);
}

}  // namespace

std::optional<QString> WholeNumberDigits(QStringView text) {
    QString digits;
    bool inRun = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isDigitAt(text, i)) {
            inRun = true;
            if (!(digits.size() == 1 && digits[0] == u'0')) digits += text[i];
            else digits[0] = text[i];   // a leading zero gives way to the next digit
        } else if (inRun && isGroupCommaAt(text, i)) {
            continue;
        } else if (inRun) {
            break;
        }
    }
    if (digits.isEmpty()) return std::nullopt;
    return digits;
}

std::optional<qint64> WholeNumber(QStringView text) {
    const std::optional<QString> digits = WholeNumberDigits(text);
    if (!digits || digits->size() > 16) return std::nullopt;
    const qint64 value = digits->toLongLong();
    if (value > kLargest) return std::nullopt;
    return value;
}

}  // namespace orvex
