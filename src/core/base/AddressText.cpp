#include "core/base/AddressText.h"

#include <QChar>

namespace orvex {

qsizetype FirstRefusedAddressChar(QStringView address) {
    const qsizetype n = address.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = address[i].unicode();
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return i;   // C0, DEL, C1
        if (c == 0x2028 || c == 0x2029) return i;              // line and paragraph separators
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

QString AddressRefusalMessage() {
    return QStringLiteral("域名中不能含有换行、制表符等控制字符，请删除后再查询");
}

}  // namespace orvex
