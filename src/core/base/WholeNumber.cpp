#include "core/base/WholeNumber.h"

namespace orvex {
namespace {

constexpr qint64 kLargest = qint64(1) << 53;

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

}  // namespace

std::optional<qint64> WholeNumber(QStringView text) {
    qsizetype i = 0;
    while (i < text.size() && !isDigit(text[i])) ++i;
    if (i == text.size()) return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (isDigit(c)) {
            value = value * 10 + (c.unicode() - u'0');
            if (value > kLargest) return std::nullopt;
        } else if (c == u',' && i + 1 < text.size() && isDigit(text[i + 1])) {
            // a digit-group comma: the run goes on after it
        } else {
            break;
        }
    }
    return value;
}

}  // namespace orvex
