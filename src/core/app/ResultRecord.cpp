#include "core/app/ResultRecord.h"

namespace orvex {
namespace {

constexpr QChar kSeparator = u',';
constexpr QChar kEscape = u'\\';

QString escapeField(const QString& text) {
    if (!text.contains(kSeparator) && !text.contains(kEscape)) return text;
    QString escaped;
    escaped.reserve(text.size() + 4);
    for (QChar c : text) {
        if (c == kSeparator || c == kEscape) escaped += kEscape;
        escaped += c;
    }
    return escaped;
}

}  // namespace

QString JoinRecord(const SiteMetrics& metrics) {
    QString record;
    for (std::size_t k = 0; k < kSlotCount; ++k) {
        if (k > 0) record += kSeparator;
        record += escapeField(metrics[k]);
    }
    return record;
}

std::array<std::optional<QString>, kSlotCount> RecordFields(const QString& record) {
    std::array<std::optional<QString>, kSlotCount> fields;
    if (record.isEmpty()) return fields;
    std::size_t k = 0;
    QString field;
    for (qsizetype i = 0; i < record.size() && k < kSlotCount; ++i) {
        const QChar c = record[i];
        if (c == kEscape && i + 1 < record.size() &&
            (record[i + 1] == kSeparator || record[i + 1] == kEscape)) {
            field += record[++i];
        } else if (c == kSeparator) {
            fields[k++] = field;
            field.clear();
        } else {
            field += c;
        }
    }
    if (k < kSlotCount) fields[k] = field;
    return fields;
}

}  // namespace orvex
