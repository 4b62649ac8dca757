#pragma once
// The day line of history.txt: one day's figures of one domain,
// "date=f1|...|f9", and the table rows read back from the lines of a section. The
// file around the lines (sections, line breaks, encoding) is HistoryFile.h's;
// docs/history-file.md describes both.

#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <optional>
#include <vector>

#include "core/base/EngineTable.h"

namespace orvex {

// Whether the day line stores the slot: the figures of the engines and the Alexa rank,
// not the ChinaRank overview, the PageRank or the Sogou rank.
inline constexpr bool DayLineStores(Slot slot) {
    const int rating = RatingOfSlot(slot);
    return rating < 0 || kRatings[std::size_t(rating)].historyField > 0;
}

// A value as the day line stores it: "=", "|" and "/" in their full-width forms (＝ ｜ ／),
// every control character (C0 with CR, LF and NUL, DEL, C1) and U+2028, U+2029 as one
// blank (a CR LF pair too). Figures and "X" stay as they are.
QString StoredValue(const QString& value);
// The day line of a result: date + "=" + the fields joined by "|" (kHistoryFieldOwners:
// the seven engines of old, the Alexa rank, then 360搜索), each value as StoredValue
// makes it. A reader that knows eight fields drops the ninth.
QString DayLine(const QString& date, const SiteMetrics& metrics);

// Slots whose figure today's save takes from the line saved earlier the same day:
// figures that did not come from a page (the engine refused, or there was no page), so
// that a failure never writes "X" over a good figure. false everywhere: every value as
// it is.
using SlotMask = std::array<bool, kSlotCount>;

// The values a day line stores, by slot: the indexed pages and backlinks of each engine
// (a field parted at its first "/") and the Alexa rank; nothing for a slot the line
// does not store or lacks.
std::array<std::optional<QString>, kSlotCount> DayLineValues(QStringView line);
// metrics with every slot of keep taken from earlierLine where that line holds a
// value (an empty field holds none).
SiteMetrics KeepEarlierValues(const SiteMetrics& metrics, const SlotMask& keep,
                              const std::optional<QString>& earlierLine);

// A key or field of a day line is read as at most this many characters: a longer one
// (a hand-edited file) ends in "…" at that length, so that the window's table stays
// quick and every cell fits a spreadsheet's (32,767 characters). The file keeps its
// bytes.
inline constexpr qsizetype kHistoryFieldBound = 32767;
QString BoundedHistoryField(QStringView field);

// One day line as the table shows it.
struct HistoryRow {
    QString key;
    QStringList fields;  // always kHistoryFieldCount, by field; "" for what the line lacks
};
// The rows of a section from the text that follows its header (the rest of the header
// line, then its lines, up to the next header line): the text of the header line's rest
// and of the first line together make the first row; every other non-empty line one
// row; a key is the text before the line's first "=", the fields what lies between it
// and the second "=" split at "|" (the ninth field's extra "|"s dropped).
std::vector<HistoryRow> SectionRows(QStringView afterHeader);

}  // namespace orvex
