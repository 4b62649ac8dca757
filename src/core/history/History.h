#pragma once
// The history file history.txt in the data directory: GBK (GB18030 for what GBK cannot
// hold), CR LF, sections "[domain]" followed by day lines "date=f1|...|f9". Text
// operations are pure; the file operations rewrite atomically, never rewrite a file
// they could not read, and hold the data directory's lock (DataDirLock) from the read
// to the rename, so writers in other threads and processes never lose each other's
// lines. Every file operation may wait for that lock: call them off the window thread.
// On failure they return the error, naming the file and the system's reason.

#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <optional>
#include <vector>

#include "core/base/EngineTable.h"
#include "core/base/FileError.h"

namespace orvex {

QString HistoryPath(const QString& dataDir);  // dataDir + "/history.txt"

// The whole file as text; "" for a missing file (which is then created empty). An
// error when the file exists but cannot be read, or is not a regular file (a FIFO, a
// device, a directory: found at once).
FileValue<QString> ReadHistoryText(const QString& dataDir);
// Rewrites the file with text + CR LF (atomic). On failure the old file is kept.
FileResult WriteHistoryText(const QString& dataDir, const QString& text);
// The file's bytes as they are, errors as ReadHistoryText, with room for spare more
// bytes in their buffer (HistoryBytes.h works on them without decoding the file).
FileValue<QByteArray> ReadHistoryBytes(const QString& dataDir, qsizetype spare = 0);
// Rewrites the file with exactly these bytes (atomic); called with the data directory's
// lock held (DataDirLock::AcquireForWriting of HistoryPath).
FileResult WriteHistoryBytes(const QString& dataDir, const QByteArray& bytes);

QString CollapseBlankLines(const QString& text);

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
// The history text after saving today's line for domain (before WriteHistoryText).
QString SaveHistoryText(const QString& text, const QString& domain, const QString& dayLine);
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
// The line of domain's section whose key is date (the one a save on that date
// replaces), as it stands; nothing when there is none.
std::optional<QString> TodaysLine(const QString& text, const QString& domain, const QString& date);

// The bytes one save makes of the file, with WriteHistoryText's final CR LF: today's
// line (date) for domain, every slot of keep holding the value of the line it replaces
// (SaveHistoryText of the decoded bytes, encoded; undecodable bytes kept as they are).
QByteArray SaveHistoryBytes(QByteArray bytes, const QString& domain, const QString& date,
                            const SiteMetrics& metrics, const SlotMask& keep = {});

// Reads, updates and rewrites the file with today's line (date from Now()), every slot
// of keep holding the value of the line it replaces (found under the same lock, so no
// other writer comes between). An error when nothing was written: an unreadable file, a
// failed write, or a domain that IsQueryableAddress refuses (no section header is ever
// made from one). Saves of a batch run are merged into one rewrite by HistorySaves.h.
FileResult SaveHistory(const QString& dataDir, const QString& domain, const SiteMetrics& metrics,
                       const SlotMask& keep = {});

// A key or field of a day line is read as at most this many characters: a longer one
// (a hand-edited file) ends in "…" at that length, so that the window's table stays
// quick and every cell fits a spreadsheet's (32,767 characters). The file keeps its
// bytes.
inline constexpr qsizetype kHistoryFieldBound = 32767;
QString BoundedHistoryField(QStringView field);

struct HistoryRow {
    QString key;
    QStringList fields;  // always kHistoryFieldCount, by field; "" for what the line lacks
};
QStringList ListHistoryDomains(const QString& text);
std::vector<HistoryRow> DomainHistoryRows(const QString& text,
                                          const std::optional<QString>& domain);
QString RemoveDomainSection(const QString& text, const QString& domain);

// The delete of the history window: rewrites the file without domain's section, blank
// lines collapsed. An error when nothing was written (unreadable file, write failure).
FileResult DeleteHistoryDomain(const QString& dataDir, const QString& domain);

}  // namespace orvex
