// The libxlsxwriter functions the export calls, loaded with the library at the first of
// them (LazyLibrary.h): only an export needs it, never the start of the window.

#include "core/base/LazyLibrary.h"

#include <xlsxwriter.h>

namespace {

orvex::LazyLibrary xlsx("libxlsxwriter.so.4");

}  // namespace

LAZY_FORWARD(xlsx, lxw_workbook*, workbook_new, (const char* filename), (filename))
LAZY_FORWARD(xlsx, lxw_error, workbook_close, (lxw_workbook * workbook), (workbook))
LAZY_FORWARD(xlsx, void, lxw_workbook_free, (lxw_workbook * workbook), (workbook))
LAZY_FORWARD(xlsx, char*, lxw_strerror, (lxw_error error), (error))
LAZY_FORWARD(xlsx, lxw_error, workbook_set_properties, (lxw_workbook * workbook, lxw_doc_properties* properties),
             (workbook, properties))
LAZY_FORWARD(xlsx, lxw_worksheet*, workbook_add_worksheet, (lxw_workbook * workbook, const char* name),
             (workbook, name))
LAZY_FORWARD(xlsx, lxw_format*, workbook_add_format, (lxw_workbook * workbook), (workbook))
LAZY_FORWARD(xlsx, lxw_chart*, workbook_add_chart, (lxw_workbook * workbook, uint8_t type), (workbook, type))
LAZY_FORWARD(xlsx, void, format_set_align, (lxw_format * format, uint8_t alignment), (format, alignment))
LAZY_FORWARD(xlsx, void, format_set_bold, (lxw_format * format), (format))
LAZY_FORWARD(xlsx, void, format_set_font_color, (lxw_format * format, lxw_color_t color), (format, color))
LAZY_FORWARD(xlsx, void, format_set_num_format, (lxw_format * format, const char* numFormat), (format, numFormat))
LAZY_FORWARD(xlsx, void, worksheet_freeze_panes, (lxw_worksheet * sheet, lxw_row_t row, lxw_col_t col),
             (sheet, row, col))
LAZY_FORWARD(xlsx, lxw_error, worksheet_set_column,
             (lxw_worksheet * sheet, lxw_col_t first, lxw_col_t last, double width, lxw_format* format),
             (sheet, first, last, width, format))
LAZY_FORWARD(xlsx, lxw_error, worksheet_write_blank,
             (lxw_worksheet * sheet, lxw_row_t row, lxw_col_t col, lxw_format* format), (sheet, row, col, format))
LAZY_FORWARD(xlsx, lxw_error, worksheet_write_number,
             (lxw_worksheet * sheet, lxw_row_t row, lxw_col_t col, double number, lxw_format* format),
             (sheet, row, col, number, format))
LAZY_FORWARD(xlsx, lxw_error, worksheet_write_string,
             (lxw_worksheet * sheet, lxw_row_t row, lxw_col_t col, const char* text, lxw_format* format),
             (sheet, row, col, text, format))
LAZY_FORWARD(xlsx, lxw_error, worksheet_write_datetime,
             (lxw_worksheet * sheet, lxw_row_t row, lxw_col_t col, lxw_datetime* datetime, lxw_format* format),
             (sheet, row, col, datetime, format))
LAZY_FORWARD(xlsx, lxw_error, worksheet_insert_chart_opt,
             (lxw_worksheet * sheet, lxw_row_t row, lxw_col_t col, lxw_chart* chart, lxw_chart_options* options),
             (sheet, row, col, chart, options))
LAZY_FORWARD(xlsx, lxw_chart_series*, chart_add_series, (lxw_chart * chart, const char* categories, const char* values),
             (chart, categories, values))
LAZY_FORWARD(xlsx, void, chart_title_set_name, (lxw_chart * chart, const char* name), (chart, name))
LAZY_FORWARD(xlsx, void, chart_legend_set_position, (lxw_chart * chart, uint8_t position), (chart, position))
LAZY_FORWARD(xlsx, void, chart_show_blanks_as, (lxw_chart * chart, uint8_t option), (chart, option))
LAZY_FORWARD(xlsx, void, chart_axis_set_num_format, (lxw_chart_axis * axis, const char* numFormat), (axis, numFormat))
LAZY_FORWARD(xlsx, void, chart_axis_set_reverse, (lxw_chart_axis * axis), (axis))
LAZY_FORWARD(xlsx, void, chart_series_set_categories,
             (lxw_chart_series * series, const char* sheet, lxw_row_t firstRow, lxw_col_t firstCol, lxw_row_t lastRow,
              lxw_col_t lastCol),
             (series, sheet, firstRow, firstCol, lastRow, lastCol))
LAZY_FORWARD(xlsx, void, chart_series_set_values,
             (lxw_chart_series * series, const char* sheet, lxw_row_t firstRow, lxw_col_t firstCol, lxw_row_t lastRow,
              lxw_col_t lastCol),
             (series, sheet, firstRow, firstCol, lastRow, lastCol))
LAZY_FORWARD(xlsx, void, chart_series_set_name_range,
             (lxw_chart_series * series, const char* sheet, lxw_row_t row, lxw_col_t col), (series, sheet, row, col))
LAZY_FORWARD(xlsx, void, chart_series_set_line, (lxw_chart_series * series, lxw_chart_line* line), (series, line))
LAZY_FORWARD(xlsx, void, chart_series_set_marker_type, (lxw_chart_series * series, uint8_t type), (series, type))
LAZY_FORWARD(xlsx, lxw_error, worksheet_autofilter,
             (lxw_worksheet * sheet, lxw_row_t firstRow, lxw_col_t firstCol, lxw_row_t lastRow, lxw_col_t lastCol),
             (sheet, firstRow, firstCol, lastRow, lastCol))
