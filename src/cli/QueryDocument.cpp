#include "cli/QueryDocument.h"

#include "core/base/WholeNumber.h"

namespace orvex::cli {
JsonValue SlotDocument(const QString& text) {
    const std::optional<QString> number = WholeNumberDigits(text);
    JsonValue slot = JsonValue::Object();
    slot.insert(QStringLiteral("text"), text);
    slot.insert(QStringLiteral("number"), number ? JsonValue::Number(*number) : JsonValue());
    return slot;
}

JsonValue QueryDocument(const QString& domain, bool complete, const SiteMetrics& metrics) {
    JsonValue slots = JsonValue::Object();
    for (std::size_t k = 0; k < kSlotCount; ++k) slots.insert(SlotKey(Slot(k)), SlotDocument(metrics[k]));
    JsonValue doc = JsonValue::Object();
    doc.insert(QStringLiteral("domain"), domain);
    doc.insert(QStringLiteral("complete"), complete);
    doc.insert(QStringLiteral("slots"), std::move(slots));
    return doc;
}

QString QueryText(const QString& domain, bool complete, const SiteMetrics& metrics) {
    QString text = QStringLiteral("域名: ") + domain;
    if (!complete) text += QStringLiteral("\n（查询未完成）");
    for (std::size_t k = 0; k < kSlotCount; ++k)
        text += u'\n' + SlotLabel(Slot(k)) + QStringLiteral(": ") + metrics[k];
    return text;
}

}  // namespace orvex::cli
