#pragma once
// The marker search of the count probe and the verification signatures: the first
// occurrence of a text in a page, exact and case-sensitive, in time linear in the page
// whatever the page holds. Pure; safe on any thread.

#include <QStringView>

namespace orvex {

// The position of the first occurrence of needle in haystack at or after from; -1 when
// there is none. An empty needle occurs at from (when from <= the size).
qsizetype FindMarker(QStringView haystack, QStringView needle, qsizetype from = 0);

}  // namespace orvex
