#pragma once
// Where the window's export puts its workbook: the user's documents folder, under a
// name that says whose table it is and from which day, never over an older file.

#include <QDate>
#include <QString>

namespace orvex {

// The user's documents folder (XDG_DOCUMENTS_DIR, by default ~/Documents), made when
// missing; the home folder when there is none or it cannot be made.
QString ExportDirectory();

// "orvex-<domain>-<yyyy-MM-dd>.xlsx"; "orvex-<yyyy-MM-dd>.xlsx" without a domain. A
// character no file name should hold (a slash, a control character, one of \:*?"<>|)
// becomes "_", and a very long domain is cut.
QString ExportFileName(const QString& domain, const QDate& date);

// A new file dir/fileName, or "<name> (2).xlsx", "(3)", ... the first name that is
// free, made empty at once (exclusively) so that no other export takes it and no older
// file is overwritten. Empty, with the system's reason in *error, on failure.
QString ReserveExportPath(const QString& dir, const QString& fileName, QString* error = nullptr);

}  // namespace orvex
