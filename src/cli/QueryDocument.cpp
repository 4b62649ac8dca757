#include "cli/QueryDocument.h"

namespace orvex::cli {
namespace {

bool isDigit(const QString& text, qsizetype i) {
    return i >= 0 && i < text.size() && text[i] >= u'0' && text[i] <= u'9';
}

// A "," at i that groups digits: a digit before it, exactly three after it.
bool isGroupComma(const QString& text, qsizetype i) {
    return text[i] == u',' && isDigit(text, i - 1) && isDigit(text, i + 1) && isDigit(text, i + 2) &&
           isDigit(text, i + 3) && !isDigit(text, i + 4);
}

}  // namespace

std::optional<QString> NumberInText(const QString& text) {
    QString digits;
    bool inRun = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isDigit(text, i)) {
            inRun = true;
            digits += text[i];
        } else if (inRun && isGroupComma(text, i)) {
            continue;
        } else if (inRun) {
            break;
        }
    }
    if (digits.isEmpty()) return std::nullopt;
    qsizetype zeros = 0;
    while (zeros + 1 < digits.size() && digits[zeros] == u'0') ++zeros;
    return digits.mid(zeros);
}

JsonValue SlotDocument(const QString& text) {
    const std::optional<QString> number = NumberInText(text);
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
