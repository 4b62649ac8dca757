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
// Threads: QueueHistorySave (HistoryFile.h) from any thread; the rewrites run on the
// file thread (RunSerial), at most about once per kMergedSaveInterval while saves keep
// coming, and every queued save is written by ShutdownBackground() at the latest.
//
// The code of this folder; everything else goes through HistoryFile.h.

#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>
#include <vector>

#include "core/base/EngineTable.h"
#include "core/base/FileError.h"
#include "core/history/DayLine.h"
#include "core/history/HistoryBytes.h"
#include "core/history/HistoryFile.h"

namespace orvex {

// One save: the domain (as the address box held it), the day, the figures, and the
// slots whose figure is the one of the line saved earlier that day.
struct HistorySave {
    QString domain;
    QString date;
    SiteMetrics metrics;
    SlotMask keep{};
};

// The bytes one save makes of the file, with the file's final CR LF: today's line
// (date) for domain, every slot of keep holding the value of the line it replaces. The
// save as docs/history-file.md describes it, made on the bytes (on the decoded text
// where the header or the line cannot stand in the file as it is; undecodable bytes are
// kept as they are).
QByteArray SaveHistoryBytes(QByteArray bytes, const QString& domain, const QString& date,
                            const SiteMetrics& metrics, const SlotMask& keep = {});
// The same save with the day line given whole (its key, before the first "=", is the
// day).
QByteArray SaveDayLineBytes(QByteArray bytes, const QString& domain, const QString& dayLine);

// The bytes of a history file after the saves, in their order: SaveHistoryBytes applied
// to the bytes one save after the other (each keeping figures of the line as the saves
// before it left it), computed without rewriting them per save.
QByteArray ApplyHistorySaves(QByteArray bytes, const std::vector<HistorySave>& saves);

// Reads the file once, applies the saves and rewrites it once, holding the data
// directory's lock from the read to the rename. An error when nothing was written (the
// file could not be read, or the write failed). Domains are not checked here.
//
// A settled file whose sections the saves edit on their own is streamed: scanned a
// piece of chunk bytes at a time, the lines of the touched sections and of the file's
// end from its last header line walked a piece at a time, the new file the file's
// ranges copied through a small buffer with the lines the saves made between them, so
// memory grows neither with the file nor with a section. Anything else is read whole.
// The bytes written are those of ApplyHistorySaves either way.
//
// held, when given, tells whether the file was streamed and the most bytes the streamed
// save held at once: its buffers and the lines it made (and a replaced line it read).
struct StreamedSaveHeld {
    bool streamed = false;
    qsizetype bytes = 0;
};
FileResult WriteHistorySaves(const QString& dataDir, const std::vector<HistorySave>& saves,
                             qsizetype chunk = kHistoryReadChunk, StreamedSaveHeld* held = nullptr);

}  // namespace orvex
