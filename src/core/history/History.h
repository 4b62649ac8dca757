#pragma once
// The history file history.txt in the data directory: GBK, CR LF, sections
// "[domain]" followed by day lines "date=f1|...|f8". Text operations are pure; the
// file operations rewrite atomically and never rewrite a file they could not read.

#include "core/base/Slots.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace orvex {

QString HistoryPath(const QString& dataDir);   // dataDir + "/history.txt"

// The whole file as text; "" for a missing file (which is then created empty).
// std::nullopt when the file exists but cannot be read.
std::optional<QString> ReadHistoryText(const QString& dataDir);
// Rewrites the file with text + CR LF (atomic). false on failure (old file kept).
bool WriteHistoryText(const QString& dataDir, const QString& text);

QString CollapseBlankLines(const QString& text);

// The day line of a result: date + "=" + the eight fields joined by "|".
QString DayLine(const QString& date, const SiteMetrics& metrics);
// The history text after saving today's line for domain (before WriteHistoryText).
QString SaveHistoryText(const QString& text, const QString& domain, const QString& dayLine);
// Reads, updates and rewrites the file with today's line (date from Now()). Returns
// false when nothing was written (unreadable file, write failure).
bool SaveHistory(const QString& dataDir, const QString& domain, const SiteMetrics& metrics);

struct HistoryRow {
    QString key;
    QStringList fields;   // always eight
};
QStringList ListHistoryDomains(const QString& text);
std::vector<HistoryRow> DomainHistoryRows(const QString& text, const std::optional<QString>& domain);
QString RemoveDomainSection(const QString& text, const QString& domain);

// The delete of the history window: rewrites the file without domain's section, blank
// lines collapsed. false when nothing was written (unreadable file, write failure).
bool DeleteHistoryDomain(const QString& dataDir, const QString& domain);

}  // namespace orvex
