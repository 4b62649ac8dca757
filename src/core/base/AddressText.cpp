#include "core/base/AddressText.h"

#include <QChar>

#include "core/base/MessageLanguage.h"

namespace orvex {

qsizetype FirstRefusedAddressChar(QStringView address) {
    const qsizetype n = address.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = address[i].unicode();
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return i;  // C0, DEL, C1
        if (c == 0x2028 || c == 0x2029) return i;            // line and paragraph separators
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 < n && QChar::isLowSurrogate(address[i + 1].unicode())) {
                ++i;
                continue;
            }
            return i;
        }
        if (QChar::isLowSurrogate(c)) return i;
    }
    return -1;
}

bool IsQueryableAddress(QStringView address) { return FirstRefusedAddressChar(address) < 0; }

QString DomainOfAddress(const QString& address) {
    const QString trimmed = address.trimmed();
    const qsizetype scheme = trimmed.indexOf(QStringLiteral("://"));
    if (scheme <= 0) return address;
    // A scheme is a letter, then letters, digits, "+", "-" or ".".
    for (qsizetype i = 0; i < scheme; ++i) {
        const QChar c = trimmed[i];
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        const bool other = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
        if (!letter && !(i > 0 && other)) return address;
    }
    QStringView rest = QStringView(trimmed).mid(scheme + 3);
    for (qsizetype i = 0; i < rest.size(); ++i) {
        if (rest[i] == u'/' || rest[i] == u'?' || rest[i] == u'#' || rest[i] == u'\\') {
            rest = rest.first(i);
            break;
        }
    }
    if (const qsizetype at = rest.lastIndexOf(u'@'); at >= 0) rest = rest.mid(at + 1);
    if (rest.startsWith(u'[')) {
        // An IPv6 literal keeps its brackets; its port goes.
        const qsizetype close = rest.indexOf(u']');
        if (close > 0) rest = rest.first(close + 1);
    } else if (const qsizetype colon = rest.indexOf(u':'); colon >= 0) {
        rest = rest.first(colon);
    }
    return rest.toString();
}

QString AddressRefusalMessage() {
    return Message("域名中不能含有换行、制表符等控制字符，请删除后再查询");
}

}  // namespace orvex
