#pragma once
// Saves of the day line that cost what they change.
//
// A batch run saves one line per domain; rewriting a history of many megabytes for each
// of them would cost the whole file per domain. Saves queued while a run goes on are
// therefore merged: one read of the file, every save applied in the order it was made,
// one atomic rewrite under the data directory's lock. The bytes written are exactly
// those of the saves written one after the other (SaveHistoryBytes, one by one).
//
// Applied together, a save changes only its own section and the file's end: once the
// file has no blank line but at its end (as every save leaves it), a domain's section is
// found on an index of the file's header lines and edited on its own, and the file is
// put together once. What does not fit that picture (a file with blank lines, a header
// that does not begin a line, a "[" in a day line) is saved the plain way.
//
// Threads: QueueHistorySave from any thread; the rewrites run on the file thread
// (RunSerial), at most about once per kMergedSaveInterval while saves keep coming, and
// every queued save is written by ShutdownBackground() at the latest.

#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>
#include <vector>

#include "core/base/EngineTable.h"
#include "core/base/FileError.h"
#include "core/history/History.h"
#include "core/history/HistoryBytes.h"

namespace orvex {

// One save: the domain (as the address box held it), the day, the figures, and the
// slots whose figure is the one of the line saved earlier that day (SaveHistory).
struct HistorySave {
    QString domain;
    QString date;
    SiteMetrics metrics;
    SlotMask keep{};
};

// The bytes of a history file after the saves, in their order: SaveHistoryBytes applied
// to the bytes one save after the other (each keeping figures of the line as the saves
// before it left it), computed without rewriting them per save.
QByteArray ApplyHistorySaves(QByteArray bytes, const std::vector<HistorySave>& saves);

// Reads the file once, applies the saves and rewrites it once, holding the data
// directory's lock from the read to the rename. An error when nothing was written (the
// file could not be read, or the write failed). Domains are not checked here.
//
// A settled file whose sections the saves edit on their own is streamed: scanned a
// piece of chunk bytes at a time, only the touched sections and the file's end from its
// last header line read, the rest copied into the new file through a small buffer, so
// memory does not grow with the file. Anything else is read whole. The bytes written
// are those of ApplyHistorySaves either way.
FileResult WriteHistorySaves(const QString& dataDir, const std::vector<HistorySave>& saves,
                             qsizetype chunk = kHistoryReadChunk);

// How long a save waits at most for others to join its rewrite while a run goes on.
inline constexpr std::chrono::milliseconds kMergedSaveInterval{1000};

enum class SaveTiming {
    Soon,    // nothing else is coming: written at once, with whatever waits beside it
    Merged,  // more saves follow (a batch run goes on): written with them, within the interval
};

// Queues the save of today's line (the date now) for domain with these figures, the
// slots of keep holding the figures saved earlier that day, as SaveHistory does; done
// (may be empty) is called on the file thread with the rewrite's outcome, once, also
// when the program ends first. A domain that IsQueryableAddress refuses is never
// written: done gets the refusal at once, on the calling thread.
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

}  // namespace orvex
