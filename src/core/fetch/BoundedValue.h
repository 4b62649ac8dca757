#pragma once
// The bound of every text a server gives us for a slot, a label or a file: a value cut
// from a page (count probe, detail and weight cuts, PageRank) and the update answer.
// A page that holds a start marker and no end marker would otherwise make megabytes
// the "value", which stalls a label's layout and bloats the history file.

#include <QString>
#include <QStringView>

namespace orvex {

// Characters a value keeps; what is beyond them is dropped and shown as kValueEllipsis.
// Real figures are a few dozen characters; a few hundred still show any words and
// markup an engine puts around one.
inline constexpr qsizetype kMaxValueLength = 256;

// The bound of a piece of markup that is cut again before any of it is shown (the
// first result of the detail query's Baidu page, from which its snapshot date, host
// and title are cut): large enough for a real result, still no stall for a widget.
inline constexpr qsizetype kMaxBlockLength = 16 * kMaxValueLength;

// Stands where the rest of a value was dropped.
inline constexpr QChar kValueEllipsis = QChar(0x2026);  // "…"

// Where to cut text so that at most limit characters stay and no surrogate pair is
// split: limit, or limit - 1 when a pair straddles the cut.
inline qsizetype BoundedCut(QStringView text, qsizetype limit) {
    if (text.size() <= limit) return text.size();
    if (limit > 0 && text[limit - 1].isHighSurrogate()) return limit - 1;
    return limit;
}

// text itself when it has at most limit characters; otherwise its first limit
// characters followed by "…".
inline QString BoundText(QStringView text, qsizetype limit) {
    if (text.size() <= limit) return text.toString();
    return text.first(BoundedCut(text, limit)).toString() + kValueEllipsis;
}

// A value as it may reach a widget or a file: BoundText(text, kMaxValueLength).
inline QString BoundValue(QStringView text) { return BoundText(text, kMaxValueLength); }

}  // namespace orvex
