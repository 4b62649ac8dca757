#include "cli/QueryDocument.h"

#include "core/base/MessageLanguage.h"
#include "core/base/WholeNumber.h"

namespace orvex::cli {
JsonValue SlotDocument(const QString& text, const SlotStatus& status) {
    const std::optional<QString> number = WholeNumberDigits(text);
    JsonValue slot = JsonValue::Object();
    slot.insert(QStringLiteral("text"), text);
    slot.insert(QStringLiteral("number"), number ? JsonValue::Number(*number) : JsonValue());
    slot.insert(QStringLiteral("state"), ProbeStateName(status.state));
    slot.insert(QStringLiteral("reason"), status.reason);
    return slot;
}

JsonValue QueryDocument(const QString& domain, bool complete, const SiteMetrics& metrics,
                        const SlotStates& states) {
    JsonValue slots = JsonValue::Object();
    for (std::size_t k = 0; k < kSlotCount; ++k)
        slots.insert(SlotKey(Slot(k)), SlotDocument(metrics[k], states[k]));
    JsonValue doc = JsonValue::Object();
    doc.insert(QStringLiteral("domain"), domain);
    doc.insert(QStringLiteral("complete"), complete);
    doc.insert(QStringLiteral("slots"), std::move(slots));
    return doc;
}

QString QueryText(const QString& domain, bool complete, const SiteMetrics& metrics,
                  const SlotStates& states) {
    QString text = QStringLiteral("域名: ") + domain;
    if (!complete) text += u'\n' + Message("（查询未完成）");
    for (std::size_t k = 0; k < kSlotCount; ++k) {
        text += u'\n' + SlotLabel(Slot(k)) + QStringLiteral(": ") + metrics[k];
        // The value keeps its own blanks; the reason stands apart from it.
        if (states[k].state != ProbeState::Ok)
            text += QStringLiteral("    [") + ProbeStateName(states[k].state) +
                    QStringLiteral("] ") + states[k].reason;
    }
    return text;
}

}  // namespace orvex::cli
