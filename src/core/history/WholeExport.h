#pragma once
// The whole history in one workbook: a first sheet "全部域名" with the summary of every
// domain (HistorySummary.h), then one sheet per domain in file order holding its table
// as the export of one domain writes it (ExportToExcel's layout), with its trend's
// numbers and line charts beside it (TrendSheet.h). The file is read a section at a
// time; each sheet is written as its section is read, so the time grows with the size
// of the history. orvex-cli `history export --all` and the 全部域名 window use it.

#include <QString>
#include <QStringList>

#include "core/history/HistorySummary.h"

namespace orvex {

QString SummarySheetName();  // "全部域名"

// Sheet names for the domains, in their order: a character a sheet name cannot hold
// ([ ] : * ? / \ and the apostrophe) and control characters as "_", at most 31
// characters (a name cut longer would be refused), never empty, never "History" (the
// spreadsheet's own), and unique regardless of case, also against taken: a repeated
// name gets " (2)", " (3)", ... within the 31 characters.
QStringList DomainSheetNames(const QStringList& domains, const QStringList& taken = {});

// Writes the workbook of the history in dataDir to path (atomically: a failure leaves
// no workbook, and no emptied older file, at path). The number of domain sheets, or
// the reason: the history's read error, or the library's description of its error.
struct WholeExportResult {
    bool ok = false;
    int domains = 0;
    QString error;
};
WholeExportResult WriteWholeHistoryWorkbook(const QString& path, const QString& dataDir);

}  // namespace orvex
