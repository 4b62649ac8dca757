#pragma once
// The trend of one domain's history: the whole numbers its day lines hold, laid out
// over the days as lines and axes ready to draw. Pure functions on rows already read;
// safe on any thread.
//
// Nothing here draws. The history window and orvex-cli paint these panels with one
// routine (draw/history/TrendPicture.h), and the workbook's trend sheet charts the same
// days and numbers, so they never disagree about a value, a gap or a tick.

#include <QDate>
#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <vector>

#include "core/base/EngineTable.h"
#include "core/history/DayLine.h"
#include "core/history/Export.h"

namespace orvex {

// The date of a day line's key in the short date form: four-digit year, month, day,
// joined by "-", leading zeros allowed ("2011-2-25", "2011-02-05"). An invalid date for
// any other key, blanks around it included.
QDate ReadShortDate(QStringView key);

// One day line whose key is a date: its values as the table shows them. An engine's
// field "152/38" holds its indexed pages before the first "/" and its backlinks after
// it; a field without "/" holds indexed pages only.
struct TrendDay {
    QDate date;
    QString key;  // the date text as the file holds it
    std::array<QString, kEngineCount> indexed;
    std::array<QString, kEngineCount> backlinks;
    QString alexa;
};

struct Trend {
    std::vector<TrendDay> days;  // by date; lines of one date keep their file order
    int leftOut = 0;             // day lines whose key is no short date (they stay in the table)
};

Trend ReadTrend(const std::vector<HistoryRow>& rows);
// The day lines of the history table's grid (title row and row-number column as the
// window and the export hold them): row r >= 1 is the key in column 1, then the fields.
// A row without any text (the table's empty row before a domain is chosen) is none.
std::vector<HistoryRow> GridRows(const TextGrid& grid);

enum class TrendKind { Indexed, Backlinks };

struct TrendPoint {
    double x = 0;  // the day, as its Julian day number
    double y = 0;  // the whole number of the value text
    QString date;  // the day line's key
    QString text;  // the value text, exactly as the table shows it
};

// One engine's line (or the Alexa rank's): unbroken runs of points in date order. A day
// whose text holds no number ("X", "...", blanks) ends a run: the line has a gap there.
struct TrendLine {
    QString name;           // "百度", as the table's column title
    QString valueName;      // "百度收录", for the text shown on a point
    std::uint32_t rgb = 0;  // 0xRRGGBB
    std::vector<std::vector<TrendPoint>> runs;
    int points() const;
};

struct TrendTick {
    double value = 0;
    QString label;
};

struct TrendAxis {
    double min = 0;
    double max = 1;
    std::vector<TrendTick> ticks;  // inside [min, max], ascending
    bool reversed = false;         // the smallest value at the top (ranks)
};

// One chart: a title, the day axis, the value axis and its lines.
struct TrendPanel {
    QString title;
    TrendAxis days;
    TrendAxis values;
    std::vector<TrendLine> lines;
    bool marksPoints = false;  // every point gets a dot (a short history)
    int points() const;
};

// Up to this many days every point of a line gets its dot; beyond, only a day that
// stands alone between gaps does, since a line cannot show it.
inline constexpr std::size_t kMarkedDays = 40;

// How many date ticks fit along a chart of this width in pixels (at least 2).
int DateTickCount(double width);

// The title of the engines' chart: "收录" or "反向链接".
QString EngineChartTitle(TrendKind kind);

// The engines' chart: one line per engine in table order (an engine without any number
// keeps its line, empty, so the legend always names them all).
TrendPanel EnginePanel(const Trend& trend, TrendKind kind, int dateTicks);
// The Alexa rank's chart: one line on a reversed axis, the best rank on top.
TrendPanel AlexaPanel(const Trend& trend, int dateTicks);

// What a point tells the pointer resting on it: its date, the value's name and the
// value's text as the table shows it ("2011-2-25\n百度收录：约 190 ").
QString TrendPointText(const TrendLine& line, const TrendPoint& point);

// The title of a panel with nothing to draw carries this note.
QString NoDataNote();

// The share of the width the engines' chart takes beside the Alexa chart, in the
// window and in the picture alike.
inline constexpr double kEngineChartShare = 0.66;

// Texts of the value axis: counts below ten thousand as they are, larger ones in 万 and
// 亿 with as many decimals as step needs to tell neighbouring ticks apart.
QString CountLabel(double value, double step);

}  // namespace orvex
