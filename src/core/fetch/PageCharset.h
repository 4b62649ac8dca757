#pragma once
// The character set a page declares and the text of its bytes in that set: the two
// names this system meets on engine pages ("UTF-8" and "gb2312", the latter decoded
// with the GBK table, its superset). Pure; any thread.

#include <QByteArray>
#include <QString>
#include <optional>

namespace orvex {

// The bytes decoded in the named character set ("UTF-8" or "gb2312", case-insensitive;
// "gb2312" uses the GBK table). Invalid sequences become U+FFFD, a UTF-8 byte-order
// mark is dropped. std::nullopt for a character set this system does not know.
std::optional<QString> BytesToText(const QByteArray& body, const QString& charset);

// The charset parameter of a Content-Type header value ("text/html; charset=GBK" gives
// "GBK"), quotes removed; "" when there is none.
QString CharsetOfContentType(const QByteArray& contentType);

}  // namespace orvex
