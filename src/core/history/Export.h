#pragma once
// The export workbook of the history table: the grid of the history window (title row
// and row-number column included) written as an .xlsx file with libxlsxwriter. Plain
// texts in, a file out: the window and orvex-cli both use it; nothing here opens it.

#include <xlsxwriter.h>

#include <QString>
#include <QStringList>
#include <vector>

#include "core/history/DayLine.h"

namespace orvex {

// Rows of cell texts; row 0 is the title row, column 0 the row numbers.
using TextGrid = std::vector<QStringList>;

// The grid's column titles (kHistoryColumnCount of them): empty (row numbers), "日期",
// the engines, "ALEAX".
QStringList HistoryTitles();

// The history table as the window shows it after a fill: row 0 = "0" and the titles,
// row r = r, the day line's key and its fields, each in its column
// (kHistoryColumnFields).
TextGrid HistoryGrid(const std::vector<HistoryRow>& rows);

// The workbook's title property (the caption the spreadsheet application once showed).
QString ExportCaption();

// Writes the workbook of grid to path: column widths 5, 11, 17 for each engine, 8 for
// the Alexa rank; every cell centred both ways; the title cells of row 1 in red; sheet cell (r, c)
// holds grid cell (r - 1, c - 1) as a string; empty cells stay empty. false with the library's
// description of the error in *error; a failed write leaves no workbook at path.
// A second sheet holds the table's trend (core/history/TrendSheet.h).
bool WriteExportWorkbook(const QString& path, const TextGrid& grid, QString* error = nullptr);

// The table's part of the workbook on sheet: the column layout up to lastColumn, the
// red titles, the cells as strings (centred, or title for the first ten of row 1).
// The formats come from AddCentredFormat and AddTitleFormat of the same workbook.
lxw_error WriteHistoryTable(lxw_worksheet* sheet, const TextGrid& grid, lxw_format* centred,
                            lxw_format* title, lxw_col_t lastColumn = LXW_COL_MAX - 1);
lxw_format* AddCentredFormat(lxw_workbook* workbook);
lxw_format* AddTitleFormat(lxw_workbook* workbook);

// A new, unique .xlsx file name in the temporary directory, the file created empty so
// that no other export takes the name. Empty (with the reason in *error) on failure.
QString NewExportPath(QString* error = nullptr);

}  // namespace orvex
