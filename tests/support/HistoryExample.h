#pragma once
// The worked example of the history file: shop.example saved on 2011-2-24 and twice on
// 2011-2-25 (the second save replacing the first), blog.example once on 2011-2-25. The
// bytes the file holds afterwards, with its empty last line. Each day line holds the
// eight fields of old and 360搜索's ninth.

#include <QByteArray>
#include <QDate>

namespace orvex::test {

inline const QByteArray kWorkedExampleFile =
    "[shop.example]\r\n"
    "2011-2-24=152/38|221/45|X/X|98/12|110/20|64/9|30/5|812|17/3\r\n"
    "2011-2-25=154/41|223/47|X/X|99/12|114/21|65/9|31/6|799|18/3\r\n"
    "[blog.example]\r\n"
    "2011-2-25=88/3|120/4|X/X|60/1|75/2|40/0|12/0|905|9/0\r\n"
    "\r\n";

// The same file as a reader of eight fields wrote it, before 360搜索.
inline const QByteArray kEightFieldExampleFile =
    "[shop.example]\r\n"
    "2011-2-24=152/38|221/45|X/X|98/12|110/20|64/9|30/5|812\r\n"
    "2011-2-25=154/41|223/47|X/X|99/12|114/21|65/9|31/6|799\r\n"
    "[blog.example]\r\n"
    "2011-2-25=88/3|120/4|X/X|60/1|75/2|40/0|12/0|905\r\n"
    "\r\n";

// A section of days day lines, one a day from 2010-1-1 on, for tables longer than the
// window shows at once. Every value carries tag, so that two sections' tables have no
// cell text in common besides the row numbers.
inline QByteArray LongHistorySection(const QByteArray& domain, int days, const QByteArray& tag) {
    QByteArray text = "[" + domain + "]\r\n";
    const QDate first(2010, 1, 1);
    for (int d = 0; d < days; ++d) {
        text += first.addDays(d).toString(QStringLiteral("yyyy-M-d")).toLatin1() + '=';
        for (int e = 0; e < 7; ++e)
            text += QByteArray::number(100 + d * 7 + e) + tag + '/' + QByteArray::number(e) + '|';
        text +=
            QByteArray::number(5000 + d) + tag + '|' + QByteArray::number(900 + d) + tag + "/7\r\n";
    }
    return text;
}

}  // namespace orvex::test
