#pragma once
// history.txt's operations on its text, written step by step as docs/history-file.md
// describes them and without regard to cost: the whole file decoded, worked on as text,
// encoded again. The program never works this way (it edits the file's bytes and
// streams what it does not change); these are the reference its results are checked
// against, so they share nothing with that code but the day line's own form
// (core/history/DayLine.h) and the file's encoding.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "core/base/EngineTable.h"
#include "core/base/FileError.h"
#include "core/history/DayLine.h"

namespace orvex::reference {

// The file's whole text; "" for a missing file, which is then created empty. Errors as
// the program's readers give them.
FileValue<QString> ReadHistoryText(const QString& dataDir);
// Rewrites the file with text and one CR LF, encoded, under the data directory's lock.
FileResult WriteHistoryText(const QString& dataDir, const QString& text);

// Replaces every CR LF CR LF (left to right, not overlapping) by one CR LF for as long
// as the text holds one.
QString CollapseBlankLines(QString text);

// The text after today's day line for domain was saved: a new text, a new section at
// the end, today's line replaced where it stands or appended to the section; blank lines
// collapsed. The key of dayLine (before its first "=") is today's date.
QString SaveHistoryText(const QString& text, const QString& domain, const QString& dayLine);
// The line of domain's section whose key is date, the one a save on that date replaces.
std::optional<QString> TodaysLine(const QString& text, const QString& domain, const QString& date);
// The save of one day's figures: every slot of keep holding the figure of the line the
// save replaces (when that line holds one).
QString SaveHistoryText(const QString& text, const QString& domain, const QString& date,
                        const SiteMetrics& metrics, const SlotMask& keep = {});

// The domains of the header lines, in file order, duplicates as often as they stand.
QStringList ListHistoryDomains(const QString& text);
// The day lines of domain's section (none for nullopt), each as its key and
// kHistoryFieldCount fields, every key and field at most kHistoryFieldBound characters.
std::vector<HistoryRow> DomainHistoryRows(const QString& text,
                                          const std::optional<QString>& domain);
// The text without domain's section, blank lines not yet collapsed.
QString RemoveDomainSection(const QString& text, const QString& domain);
// The text the delete of the history window writes (before the file's final CR LF).
QString DeleteDomainText(const QString& text, const QString& domain);

}  // namespace orvex::reference
