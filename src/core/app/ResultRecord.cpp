#include "core/app/ResultRecord.h"

namespace orvex {

QString JoinRecord(const SiteMetrics& metrics) {
    QStringList texts;
    texts.reserve(qsizetype(kSlotCount));
    for (const QString& text : metrics) texts.append(text);
    return texts.join(u',');
}

std::array<std::optional<QString>, kSlotCount> RecordFields(const QString& record) {
    std::array<std::optional<QString>, kSlotCount> fields;
    if (record.isEmpty()) return fields;
    const QStringList pieces = record.split(u',');
    for (std::size_t k = 0; k < kSlotCount && qsizetype(k) < pieces.size(); ++k)
        fields[k] = pieces[qsizetype(k)];
    return fields;
}

}  // namespace orvex
