#pragma once
// The history file history.txt in the data directory: GBK (GB18030 for what GBK cannot
// hold), CR LF, sections "[domain]" followed by day lines "date=f1|...|f8". Text
// operations are pure; the file operations rewrite atomically, never rewrite a file
// they could not read, and hold the data directory's lock (DataDirLock) from the read
// to the rename, so writers in other threads and processes never lose each other's
// lines. Every file operation may wait for that lock: call them off the window thread.
// On failure they return the error, naming the file and the system's reason.

#include "core/base/FileError.h"
#include "core/base/Slots.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace orvex {

QString HistoryPath(const QString& dataDir);   // dataDir + "/history.txt"

// The whole file as text; "" for a missing file (which is then created empty). An
// error when the file exists but cannot be read, or is not a regular file (a FIFO, a
// device, a directory: found at once).
FileValue<QString> ReadHistoryText(const QString& dataDir);
// Rewrites the file with text + CR LF (atomic). On failure the old file is kept.
FileResult WriteHistoryText(const QString& dataDir, const QString& text);

QString CollapseBlankLines(const QString& text);

// The day line of a result: date + "=" + the eight fields joined by "|".
QString DayLine(const QString& date, const SiteMetrics& metrics);
// The history text after saving today's line for domain (before WriteHistoryText).
QString SaveHistoryText(const QString& text, const QString& domain, const QString& dayLine);
// Reads, updates and rewrites the file with today's line (date from Now()). An error
// when nothing was written: an unreadable file, a failed write, or a domain that
// IsQueryableAddress refuses (no section header is ever made from one).
FileResult SaveHistory(const QString& dataDir, const QString& domain, const SiteMetrics& metrics);

struct HistoryRow {
    QString key;
    QStringList fields;   // always eight
};
QStringList ListHistoryDomains(const QString& text);
std::vector<HistoryRow> DomainHistoryRows(const QString& text, const std::optional<QString>& domain);
QString RemoveDomainSection(const QString& text, const QString& domain);

// The delete of the history window: rewrites the file without domain's section, blank
// lines collapsed. An error when nothing was written (unreadable file, write failure).
FileResult DeleteHistoryDomain(const QString& dataDir, const QString& domain);

}  // namespace orvex
