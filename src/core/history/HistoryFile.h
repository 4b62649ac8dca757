#pragma once
// history.txt, the history of every domain's daily figures, for everything outside this
// folder that reads or writes it: the program's one way to the file.
//
// The file (docs/history-file.md): GBK (GB18030 for what GBK cannot hold), CR LF,
// sections "[domain]" followed by that domain's day lines (DayLine.h), one line per day.
// Nothing here decodes or holds the whole file: the reads take it a piece at a time and
// decode only what they return, the writes edit the file's bytes and copy what they do
// not change through a small buffer (HistoryBytes.h, HistorySaves.h).
//
// Every rewrite is atomic, never replaces a file that could not be read, and holds the
// data directory's lock (DataDirLock) from the read to the rename, so writers in other
// threads and processes never lose each other's lines. Every operation here may wait
// for that lock or for the disk: call them off the window thread (the file thread of
// FileQueue.h runs the program's). Errors name the file and the system's reason; a
// missing file is created empty and reads as an empty history.

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "core/base/EngineTable.h"
#include "core/base/FileError.h"
#include "core/history/DayLine.h"

namespace orvex {

QString HistoryPath(const QString& dataDir);  // dataDir + "/history.txt"

// ---------------------------------------------------------------- reading

// The size of the pieces the file is read in.
inline constexpr qsizetype kHistoryReadChunk = 1024 * 1024;

// The domains of the header lines, in file order (a domain saved under two headers
// stands twice).
FileValue<QStringList> ReadHistoryDomains(const QString& dataDir,
                                          qsizetype chunk = kHistoryReadChunk);
// The table of domain's section (its first, when it has two); none for nullopt or a
// domain without a section. The read stops at the end of the section.
FileValue<std::vector<HistoryRow>> ReadDomainHistoryRows(const QString& dataDir,
                                                         const std::optional<QString>& domain,
                                                         qsizetype chunk = kHistoryReadChunk);
// The domains and the table of the first of them, as the history window opens.
struct HistoryListing {
    QStringList domains;
    std::vector<HistoryRow> rows;
};
FileValue<HistoryListing> ReadHistoryListing(const QString& dataDir,
                                             qsizetype chunk = kHistoryReadChunk);

// ---------------------------------------------------------------- writing

// Saves the day line of today (the date now) for domain with these figures, every slot
// of keep holding the figure of the line it replaces (found under the same lock, so no
// other writer comes between), rewriting the file on the calling thread. An error when
// nothing was written: an unreadable file, a failed write, or a domain that
// IsQueryableAddress refuses (no section header is ever made from one).
FileResult SaveHistory(const QString& dataDir, const QString& domain, const SiteMetrics& metrics,
                       const SlotMask& keep = {});

// How long a save waits at most for others to join its rewrite while a run goes on.
inline constexpr std::chrono::milliseconds kMergedSaveInterval{1000};

enum class SaveTiming {
    Soon,    // nothing else is coming: written at once, with whatever waits beside it
    Merged,  // more saves follow (a batch run goes on): written with them, within the interval
};

// SaveHistory from any thread without waiting: the save is queued and written on the file
// thread. Saves queued while a run goes on are merged: one read of the file, every save
// applied in the order it was made, one rewrite, at most about once per
// kMergedSaveInterval; the bytes written are those of the saves written one after the
// other. done (may be empty) is called on the file thread with the rewrite's outcome,
// once, also when the program ends first (ShutdownBackground() writes every queued save).
// A domain that IsQueryableAddress refuses is never written: done gets the refusal at
// once, on the calling thread.
void QueueHistorySave(const QString& dataDir, const QString& domain, const SiteMetrics& metrics,
                      const SlotMask& keep, SaveTiming timing,
                      std::function<void(const FileResult&)> done);

// On the file thread: writes every save queued for dataDir now. A task that reads the
// history calls it first, so it sees every save queued before it, as if each had been
// written at once.
void WriteQueuedHistorySaves(const QString& dataDir);

// Saves of this process for dataDir that are not on disk yet: queued for a merged
// rewrite, or in a rewrite that waits for the lock or the disk. Any thread.
std::size_t WaitingHistorySaves(const QString& dataDir);

// What became of the saves this process queued so far: written, or not written because
// the file could not be read or written. Saves refused for their domain are not counted.
struct HistorySaveCounts {
    std::size_t queued = 0;
    std::size_t written = 0;
    std::size_t failed = 0;
};
HistorySaveCounts CountHistorySaves();

// The delete of the history window: rewrites the file without domain's section (its
// first), blank lines collapsed everywhere. An error when nothing was written.
FileResult DeleteHistoryDomain(const QString& dataDir, const QString& domain);

}  // namespace orvex
