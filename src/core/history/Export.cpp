#include "core/history/Export.h"

#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include "core/base/AtomicFile.h"
#include "core/base/MessageLanguage.h"
#include "core/history/TrendSheet.h"

namespace orvex {
namespace {

// Red in the spreadsheet's own red + 256 x green + 65536 x blue is 255; libxlsxwriter
// takes 0xRRGGBB.
constexpr lxw_color_t kTitleRed = 0xFF0000;

lxw_format* centredFormat(lxw_workbook* workbook) {
    lxw_format* f = workbook_add_format(workbook);
    format_set_align(f, LXW_ALIGN_CENTER);
    format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
    return f;
}

bool fail(QString* error, const QString& why) {
    if (error) *error = why;
    return false;
}

QString describe(lxw_error code) { return QString::fromUtf8(lxw_strerror(code)); }

// The temporary directory; empty when TMPDIR names none (Qt then gives an empty path,
// and a file name built on it would land in the root or the working directory).
QString temporaryDirectory(QString* error) {
    const QString temp = QDir::tempPath();
    if (temp.isEmpty() || !QFileInfo(temp).isDir()) {
        if (error) *error = Message("临时文件夹不存在: %1").arg(qEnvironmentVariable("TMPDIR"));
        return {};
    }
    return temp;
}

}  // namespace

QStringList HistoryTitles() {
    QStringList titles{QString(), QStringLiteral("日期")};
    for (std::size_t field : kHistoryColumnFields) titles.append(HistoryFieldTitle(field));
    return titles;
}

TextGrid HistoryGrid(const std::vector<HistoryRow>& rows) {
    TextGrid grid;
    grid.reserve(rows.size() + 1);
    QStringList titles = HistoryTitles();
    titles[0] = QStringLiteral("0");
    grid.push_back(titles);
    int r = 1;
    for (const HistoryRow& row : rows) {
        QStringList cells{QString::number(r++), row.key};
        for (std::size_t field : kHistoryColumnFields)
            cells.append(row.fields.value(qsizetype(field)));
        grid.push_back(cells);
    }
    return grid;
}

QString ExportCaption() { return QStringLiteral("应用程序调用   Microsoft   Excel "); }

lxw_error WriteHistoryTable(lxw_worksheet* sheet, const TextGrid& grid, lxw_format* centred,
                            lxw_format* title, lxw_col_t lastColumn) {
    lxw_error result = LXW_NO_ERROR;
    // The column formats centre the cells that stay empty as well: the row numbers, the
    // date, an engine's figures, a rating.
    constexpr lxw_col_t kColumns = lxw_col_t(kHistoryColumnCount);
    if (result == LXW_NO_ERROR) result = worksheet_set_column(sheet, 0, 0, 5, centred);
    if (result == LXW_NO_ERROR) result = worksheet_set_column(sheet, 1, 1, 11, centred);
    // The engines' columns come first, side by side, then the ratings'.
    constexpr lxw_col_t kEngineColumns = lxw_col_t(kEngineCount);
    static_assert(2 + kEngineColumns <= kColumns);
    if (result == LXW_NO_ERROR)
        result = worksheet_set_column(sheet, 2, 1 + kEngineColumns, 17, centred);
    if (result == LXW_NO_ERROR && 2 + kEngineColumns < kColumns)
        result = worksheet_set_column(sheet, 2 + kEngineColumns, kColumns - 1, 8, centred);
    if (result == LXW_NO_ERROR && kColumns <= lastColumn)
        result = worksheet_set_column(sheet, kColumns, lastColumn, LXW_DEF_COL_WIDTH, centred);
    // The title cells are red even where they are empty.
    for (lxw_col_t c = 0; c < kColumns && result == LXW_NO_ERROR; ++c) {
        if ((grid.empty() ? QString() : grid[0].value(c)).isEmpty())
            result = worksheet_write_blank(sheet, 0, c, title);
    }
    for (std::size_t r = 0; r < grid.size() && result == LXW_NO_ERROR; ++r) {
        const QStringList& row = grid[r];
        for (qsizetype c = 0; c < row.size() && result == LXW_NO_ERROR; ++c) {
            if (row[c].isEmpty()) continue;
            if (r >= LXW_ROW_MAX || c >= LXW_COL_MAX) {
                result = LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE;
                break;
            }
            // Always a string: a value that begins with "=" is text, not a formula.
            const QByteArray text = row[c].toUtf8();
            lxw_format* format = (r == 0 && c < kColumns) ? title : centred;
            result =
                worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), text.constData(), format);
        }
    }
    return result;
}

lxw_format* AddCentredFormat(lxw_workbook* workbook) { return centredFormat(workbook); }

lxw_format* AddTitleFormat(lxw_workbook* workbook) {
    lxw_format* f = centredFormat(workbook);
    if (f) format_set_font_color(f, kTitleRed);
    return f;
}

bool WriteExportWorkbook(const QString& path, const TextGrid& grid, QString* error) {
    if (path.isEmpty()) return fail(error, describe(LXW_ERROR_NULL_PARAMETER_IGNORED));
    // The library writes to a file name of its own choosing only; it writes a scratch
    // file, whose bytes then replace the target in one atomic rename, so a failure never
    // leaves a broken workbook (or an emptied older file) at path.
    const QString temp = temporaryDirectory(error);
    if (temp.isEmpty()) return false;
    QTemporaryFile scratch(temp + QStringLiteral("/orvex-export-XXXXXX.xlsx"));
    if (!scratch.open()) return fail(error, scratch.errorString());
    scratch.close();
    const QByteArray name = QFile::encodeName(scratch.fileName());

    lxw_workbook* workbook = workbook_new(name.constData());
    if (!workbook) return fail(error, describe(LXW_ERROR_MEMORY_MALLOC_FAILED));
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    lxw_format* centred = centredFormat(workbook);
    lxw_format* title = centredFormat(workbook);
    if (!sheet || !centred || !title) {
        lxw_workbook_free(workbook);
        return fail(error, describe(LXW_ERROR_MEMORY_MALLOC_FAILED));
    }
    format_set_font_color(title, kTitleRed);

    const QByteArray caption = ExportCaption().toUtf8();
    lxw_doc_properties properties{};
    properties.title = const_cast<char*>(caption.constData());
    lxw_error result = workbook_set_properties(workbook, &properties);

    result = result == LXW_NO_ERROR ? WriteHistoryTable(sheet, grid, centred, title) : result;
    // The same table's trend, numbers and charts, on a second sheet.
    if (result == LXW_NO_ERROR) result = WriteTrendSheet(workbook, grid);
    if (result != LXW_NO_ERROR) {
        lxw_workbook_free(workbook);
        return fail(error, describe(result));
    }
    result = workbook_close(workbook);
    if (result != LXW_NO_ERROR) return fail(error, describe(result));

    const FileRead written = ReadWholeFile(scratch.fileName());
    if (written.status != ReadStatus::Ok)
        return fail(error, QStringLiteral("cannot read the workbook back"));
    const FileResult saved = WriteFileAtomically(path, written.bytes);
    if (!saved) return fail(error, saved.error().reason);
    return true;
}

QString NewExportPath(QString* error) {
    const QString temp = temporaryDirectory(error);
    if (temp.isEmpty()) return {};
    QTemporaryFile file(temp + QStringLiteral("/orvex-history-XXXXXX.xlsx"));
    file.setAutoRemove(false);
    if (!file.open()) {
        if (error) *error = file.errorString();
        return {};
    }
    file.close();
    return file.fileName();
}

}  // namespace orvex
