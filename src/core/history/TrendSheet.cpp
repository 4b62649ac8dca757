#include "core/history/TrendSheet.h"

#include <array>

#include "core/base/EngineTable.h"
#include "core/base/WholeNumber.h"
#include "core/history/Trend.h"

namespace orvex {
namespace {

// The date, every engine's indexed pages, every engine's backlinks, the Alexa rank,
// then the charts beside the numbers.
constexpr lxw_col_t kIndexedColumn = 1;
constexpr lxw_col_t kBacklinkColumn = 1 + kEngineCount;
constexpr lxw_col_t kAlexaColumn = 1 + 2 * kEngineCount;
constexpr lxw_col_t kChartColumn = kAlexaColumn + 2;

// One line chart over rows 2 .. lastRow + 1 of the given columns.
lxw_error addChart(lxw_workbook* workbook, lxw_worksheet* sheet, const QByteArray& sheetName,
                   const QString& title, lxw_col_t dateColumn, lxw_col_t firstColumn,
                   std::size_t count, const std::uint32_t* colours, lxw_row_t lastRow,
                   lxw_row_t placeRow, bool reversed, lxw_col_t chartColumn) {
    lxw_chart* chart = workbook_add_chart(workbook, LXW_CHART_LINE);
    if (!chart) return LXW_ERROR_MEMORY_MALLOC_FAILED;
    const QByteArray titleBytes = title.toUtf8();
    chart_title_set_name(chart, titleBytes.constData());
    chart_legend_set_position(chart, LXW_CHART_LEGEND_BOTTOM);
    chart_show_blanks_as(chart, LXW_CHART_BLANKS_AS_GAP);
    chart_axis_set_num_format(chart->x_axis, "yyyy-m-d");
    if (reversed) chart_axis_set_reverse(chart->y_axis);
    for (std::size_t k = 0; k < count; ++k) {
        lxw_chart_series* series = chart_add_series(chart, nullptr, nullptr);
        if (!series) return LXW_ERROR_MEMORY_MALLOC_FAILED;
        const lxw_col_t column = lxw_col_t(firstColumn + k);
        chart_series_set_categories(series, sheetName.constData(), 1, dateColumn, lastRow,
                                    dateColumn);
        chart_series_set_values(series, sheetName.constData(), 1, column, lastRow, column);
        chart_series_set_name_range(series, sheetName.constData(), 0, column);
        lxw_chart_line line{};
        line.color = colours[k];
        line.width = 1.5;
        chart_series_set_line(series, &line);
        chart_series_set_marker_type(series, LXW_CHART_MARKER_NONE);
    }
    lxw_chart_options options{};
    options.x_scale = 1.6;
    options.y_scale = 1.3;
    return worksheet_insert_chart_opt(sheet, placeRow, chartColumn, chart, &options);
}

}  // namespace

QString TrendSheetName() { return QStringLiteral("趋势"); }

QStringList TrendSheetTitles() {
    QStringList titles{QStringLiteral("日期")};
    for (std::size_t e = 0; e < kEngineCount; ++e) titles.append(SlotLabel(IndexedSlot(e)));
    for (std::size_t e = 0; e < kEngineCount; ++e) titles.append(SlotLabel(BacklinkSlot(e)));
    titles.append(SlotLabel(Slot::AlexaRank));
    return titles;
}

lxw_error WriteTrendSheet(lxw_workbook* workbook, const TextGrid& grid) {
    const QByteArray name = TrendSheetName().toUtf8();
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, name.constData());
    if (!sheet) return LXW_ERROR_MEMORY_MALLOC_FAILED;
    worksheet_freeze_panes(sheet, 1, 1);
    return WriteTrendColumns(workbook, sheet, name, grid, 0);
}

lxw_error WriteTrendColumns(lxw_workbook* workbook, lxw_worksheet* sheet, const QByteArray& name,
                            const TextGrid& grid, lxw_col_t at) {
    lxw_format* title = workbook_add_format(workbook);
    lxw_format* date = workbook_add_format(workbook);
    if (!title || !date) return LXW_ERROR_MEMORY_MALLOC_FAILED;
    format_set_bold(title);
    format_set_align(title, LXW_ALIGN_CENTER);
    format_set_num_format(date, "yyyy-m-d");
    format_set_align(date, LXW_ALIGN_LEFT);

    lxw_error result = worksheet_set_column(sheet, at, at, 11, nullptr);
    if (result == LXW_NO_ERROR)
        result = worksheet_set_column(sheet, at + kIndexedColumn, at + kAlexaColumn, 13, nullptr);
    const QStringList titles = TrendSheetTitles();
    for (lxw_col_t c = 0; c < lxw_col_t(titles.size()) && result == LXW_NO_ERROR; ++c)
        result = worksheet_write_string(sheet, 0, at + c, titles[c].toUtf8().constData(), title);

    const Trend trend = ReadTrend(GridRows(grid));
    lxw_row_t row = 1;
    for (const TrendDay& day : trend.days) {
        if (result != LXW_NO_ERROR) break;
        if (row >= LXW_ROW_MAX) return LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE;
        lxw_datetime when{day.date.year(), day.date.month(), day.date.day(), 0, 0, 0};
        result = worksheet_write_datetime(sheet, row, at, &when, date);
        auto number = [&](lxw_col_t column, const QString& text) {
            const std::optional<qint64> value = WholeNumber(text);
            if (value && result == LXW_NO_ERROR)
                result = worksheet_write_number(sheet, row, at + column, double(*value), nullptr);
        };
        for (std::size_t e = 0; e < kEngineCount; ++e) {
            number(lxw_col_t(kIndexedColumn + e), day.indexed[e]);
            number(lxw_col_t(kBacklinkColumn + e), day.backlinks[e]);
        }
        number(kAlexaColumn, day.alexa);
        ++row;
    }
    if (result != LXW_NO_ERROR || trend.days.empty()) return result;

    const lxw_row_t lastRow = row - 1;
    const lxw_col_t charts = at + kChartColumn;
    result = addChart(workbook, sheet, name, EngineChartTitle(TrendKind::Indexed), at,
                      at + kIndexedColumn, kEngineCount, kEngineColours.data(), lastRow, 1, false,
                      charts);
    if (result == LXW_NO_ERROR)
        result = addChart(workbook, sheet, name, EngineChartTitle(TrendKind::Backlinks), at,
                          at + kBacklinkColumn, kEngineCount, kEngineColours.data(), lastRow, 22,
                          false, charts);
    if (result == LXW_NO_ERROR)
        result = addChart(workbook, sheet, name, SlotLabel(Slot::AlexaRank), at, at + kAlexaColumn,
                          1, &kAlexaColour, lastRow, 43, true, charts);
    return result;
}

}  // namespace orvex
