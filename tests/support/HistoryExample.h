#pragma once
// The worked example of the history file: shop.example saved on 2011-2-24 and twice on
// 2011-2-25 (the second save replacing the first), blog.example once on 2011-2-25. The
// bytes the file holds afterwards, with its empty last line.

#include <QByteArray>

namespace orvex::test {

inline const QByteArray kWorkedExampleFile =
    "[shop.example]\r\n"
    "2011-2-24=152/38|221/45|X/X|98/12|110/20|64/9|30/5|812\r\n"
    "2011-2-25=154/41|223/47|X/X|99/12|114/21|65/9|31/6|799\r\n"
    "[blog.example]\r\n"
    "2011-2-25=88/3|120/4|X/X|60/1|75/2|40/0|12/0|905\r\n"
    "\r\n";

}  // namespace orvex::test
