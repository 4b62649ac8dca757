#pragma once
// The export workbook's second sheet "趋势": the trend of the exported table as
// numbers, one row per readable day in date order, and native line charts over them
// (indexed pages, backlinks, the Alexa rank), so that a spreadsheet program opens the
// charts as charts it can change, not as pictures.
//
// Columns: A the date (a date cell shown as 2011-2-25), B to H each engine's indexed
// pages, I to O its backlinks, P the Alexa rank. A value without a number stays an
// empty cell, which the charts show as a gap.

#include <xlsxwriter.h>

#include <QString>
#include <QStringList>

#include "core/history/Export.h"

namespace orvex {

QString TrendSheetName();        // "趋势"
QStringList TrendSheetTitles();  // the sixteen column titles of row 1

// Adds the sheet to workbook (after the sheets already there) from the history grid
// (title row and row-number column included, as the window shows it). Charts only when
// at least one day has a readable date. Returns the library's error, if any.
lxw_error WriteTrendSheet(lxw_workbook* workbook, const TextGrid& grid);

// The same numbers and charts on sheet (named name), the date in column at and the rest
// after it in the same order, the charts beside them.
lxw_error WriteTrendColumns(lxw_workbook* workbook, lxw_worksheet* sheet, const QByteArray& name,
                            const TextGrid& grid, lxw_col_t at);

}  // namespace orvex
