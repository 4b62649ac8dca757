#include "core/fetch/PageCharset.h"

#include <QByteArrayList>

#include "core/base/TextCodec.h"

namespace orvex {

std::optional<QString> BytesToText(const QByteArray& body, const QString& charset) {
    const QString name = charset.trimmed();
    if (name.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0 ||
        name.compare(QLatin1String("utf8"), Qt::CaseInsensitive) == 0)
        return DecodeUtf8(body);
    if (name.compare(QLatin1String("gb2312"), Qt::CaseInsensitive) == 0 ||
        name.compare(QLatin1String("GBK"), Qt::CaseInsensitive) == 0)
        return DecodeGbk(body);
    return std::nullopt;
}

QString CharsetOfContentType(const QByteArray& contentType) {
    for (const QByteArray& part : contentType.split(';')) {
        const QByteArray p = part.trimmed();
        if (p.size() > 8 && p.first(8).compare("charset=", Qt::CaseInsensitive) == 0) {
            QByteArray name = p.sliced(8).trimmed();
            if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"'))
                name = name.sliced(1, name.size() - 2);
            return QString::fromLatin1(name.left(64));
        }
    }
    return {};
}

}  // namespace orvex
