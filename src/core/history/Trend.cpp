#include "core/history/Trend.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/base/DateText.h"
#include "core/base/EngineTable.h"
#include "core/base/WholeNumber.h"

namespace orvex {
namespace {

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The number of the digits that start at i (i moves past them); -1 when there are fewer
// than minDigits or more than maxDigits.
int readPart(QStringView key, qsizetype& i, int minDigits, int maxDigits) {
    int value = 0;
    int digits = 0;
    while (i < key.size() && isDigit(key[i])) {
        if (++digits > maxDigits) return -1;
        value = value * 10 + (key[i].unicode() - u'0');
        ++i;
    }
    return digits < minDigits ? -1 : value;
}

// The numbers of one line: value texts in date order, each becoming a point or a gap.
template <typename TextOf>
TrendLine makeLine(const Trend& trend, QString name, QString valueName, std::uint32_t rgb,
                   TextOf textOf) {
    TrendLine line{std::move(name), std::move(valueName), rgb, {}};
    std::vector<TrendPoint> run;
    for (const TrendDay& day : trend.days) {
        const QString& text = textOf(day);
        const std::optional<qint64> number = WholeNumber(text);
        if (!number) {
            if (!run.empty()) line.runs.push_back(std::move(run));
            run.clear();
            continue;
        }
        run.push_back({double(day.date.toJulianDay()), double(*number), day.key, text});
    }
    if (!run.empty()) line.runs.push_back(std::move(run));
    return line;
}

// 1, 2, 2.5 or 5 times a power of ten, at least 1 (the values are counts), about
// span / intervals.
double niceStep(double span, int intervals) {
    const double rough = span / std::max(1, intervals);
    if (!(rough > 1)) return 1;
    const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
    const double norm = rough / magnitude;
    double nice = 10;
    if (norm <= 1)
        nice = 1;
    else if (norm <= 2)
        nice = 2;
    else if (norm <= 2.5 && magnitude >= 10)
        nice = 2.5;
    else if (norm <= 5)
        nice = 5;
    return nice * magnitude;
}

// A value axis over [lo, hi] with about six ticks at round numbers.
TrendAxis valueAxis(double lo, double hi, bool anyPoint) {
    TrendAxis axis;
    if (!anyPoint) {
        lo = 0;
        hi = 10;
    } else if (lo == hi) {
        // One level only: a little room above and below, never below zero.
        const double room = std::max(1.0, std::ceil(std::abs(lo) * 0.1));
        lo = std::max(0.0, lo - room);
        hi = hi + room;
    }
    const double step = niceStep(hi - lo, 5);
    axis.min = std::floor(lo / step) * step;
    axis.max = std::ceil(hi / step) * step;
    if (axis.max <= axis.min) axis.max = axis.min + step;
    const int count = int(std::llround((axis.max - axis.min) / step));
    for (int k = 0; k <= count; ++k) {
        const double v = axis.min + k * step;
        axis.ticks.push_back({v, CountLabel(v, step)});
    }
    return axis;
}

// Date ticks between first and last: every day, every second day, weekly or fortnightly
// from the first day; the first of every one, two, three or six months; New Year's Day
// of every one, two, five, ten, ... years. The finest step whose ticks fit maxTicks.
std::vector<TrendTick> dateTicks(QDate first, QDate last, int maxTicks) {
    const qint64 span = first.daysTo(last);
    std::vector<QDate> dates;
    auto fits = [&] { return qint64(dates.size()) <= maxTicks; };
    for (int step : {1, 2, 7, 14}) {
        if (span / step + 1 > maxTicks) continue;
        for (qint64 k = 0; k * step <= span; ++k) dates.push_back(first.addDays(k * step));
        break;
    }
    for (int step : {1, 2, 3, 6}) {
        if (!dates.empty()) break;
        QDate d(first.year(), first.month(), 1);
        if (d < first) d = d.addMonths(1);
        while ((d.month() - 1) % step != 0) d = d.addMonths(1);
        for (; d <= last && qint64(dates.size()) <= maxTicks; d = d.addMonths(step))
            dates.push_back(d);
        if (!fits()) dates.clear();
    }
    bool chosen = !dates.empty();
    for (qint64 base = 1; !chosen && base < 100000; base *= 10) {
        for (const qint64 f : {1, 2, 5}) {
            const qint64 step = base * f;
            qint64 year = first.year() + (first.month() == 1 && first.day() == 1 ? 0 : 1);
            year += (step - year % step) % step;
            for (; year <= last.year() && qint64(dates.size()) <= maxTicks; year += step)
                dates.push_back(QDate(int(year), 1, 1));
            chosen = fits();
            if (chosen) break;
            dates.clear();
        }
    }
    if (dates.empty()) dates.push_back(first);  // a short stretch that holds no first of a month
    std::vector<TrendTick> ticks;
    ticks.reserve(dates.size());
    for (const QDate& d : dates) ticks.push_back({double(d.toJulianDay()), ShortDate(d)});
    return ticks;
}

TrendAxis dayAxis(const Trend& trend, int maxTicks) {
    TrendAxis axis;
    if (trend.days.empty()) {
        const QDate today = Now().date();
        axis.min = double(today.toJulianDay() - 1);
        axis.max = double(today.toJulianDay() + 1);
        return axis;
    }
    const QDate first = trend.days.front().date;
    const QDate last = trend.days.back().date;
    axis.min = double(first.toJulianDay());
    axis.max = double(last.toJulianDay());
    if (first == last) {
        // One day: it stands in the middle.
        axis.min -= 1;
        axis.max += 1;
    }
    axis.ticks = dateTicks(first, last, std::max(2, maxTicks));
    return axis;
}

TrendPanel finishPanel(QString title, const Trend& trend, std::vector<TrendLine> lines, int ticks,
                       bool reversed) {
    TrendPanel panel;
    panel.title = std::move(title);
    panel.lines = std::move(lines);
    double lo = std::numeric_limits<double>::max();
    double hi = std::numeric_limits<double>::lowest();
    for (const TrendLine& line : panel.lines) {
        for (const auto& run : line.runs) {
            for (const TrendPoint& p : run) {
                lo = std::min(lo, p.y);
                hi = std::max(hi, p.y);
            }
        }
    }
    const bool anyPoint = panel.points() > 0;
    panel.days = dayAxis(trend, ticks);
    panel.values = valueAxis(lo, hi, anyPoint);
    panel.values.reversed = reversed;
    panel.marksPoints = trend.days.size() <= kMarkedDays;
    if (!anyPoint) panel.title += NoDataNote();
    return panel;
}

}  // namespace

QDate ReadShortDate(QStringView key) {
    qsizetype i = 0;
    const int year = readPart(key, i, 4, 4);
    if (year < 0 || i >= key.size() || key[i] != u'-') return {};
    ++i;
    const int month = readPart(key, i, 1, 2);
    if (month < 0 || i >= key.size() || key[i] != u'-') return {};
    ++i;
    const int day = readPart(key, i, 1, 2);
    if (day < 0 || i != key.size()) return {};
    return QDate(year, month, day);  // invalid for 2011-2-30 or month 13
}

Trend ReadTrend(const std::vector<HistoryRow>& rows) {
    Trend trend;
    trend.days.reserve(rows.size());
    for (const HistoryRow& row : rows) {
        const QDate date = ReadShortDate(row.key);
        if (!date.isValid()) {
            ++trend.leftOut;
            continue;
        }
        TrendDay day;
        day.date = date;
        day.key = row.key;
        for (std::size_t e = 0; e < kEngineCount; ++e) {
            const QString field = row.fields.value(kEngines[e].historyField - 1);
            const qsizetype slash = field.indexOf(u'/');
            day.indexed[e] = slash < 0 ? field : field.left(slash);
            day.backlinks[e] = slash < 0 ? QString() : field.mid(slash + 1);
        }
        day.alexa =
            row.fields.value(kRatings[std::size_t(RatingOfSlot(Slot::AlexaRank))].historyField - 1);
        trend.days.push_back(std::move(day));
    }
    std::stable_sort(trend.days.begin(), trend.days.end(),
                     [](const TrendDay& a, const TrendDay& b) { return a.date < b.date; });
    return trend;
}

std::vector<HistoryRow> GridRows(const TextGrid& grid) {
    std::vector<HistoryRow> rows;
    for (std::size_t r = 1; r < grid.size(); ++r) {
        HistoryRow row{grid[r].value(1), {}};
        bool empty = row.key.isEmpty();
        // Back from the table's columns to the fields of the day line.
        for (std::size_t f = 0; f < kHistoryFieldCount; ++f) {
            row.fields.append(grid[r].value(HistoryColumnOfField(f)));
            empty = empty && row.fields.back().isEmpty();
        }
        // The empty row the table shows before any domain is chosen is no day line.
        if (!empty) rows.push_back(std::move(row));
    }
    return rows;
}

int TrendLine::points() const {
    int n = 0;
    for (const auto& run : runs) n += int(run.size());
    return n;
}

int TrendPanel::points() const {
    int n = 0;
    for (const TrendLine& line : lines) n += line.points();
    return n;
}

// A date label is about 60 pixels wide and wants some room; the value labels and
// margins take about 60.
int DateTickCount(double width) { return std::max(2, int((width - 60) / 70)); }

QString EngineChartTitle(TrendKind kind) {
    return kind == TrendKind::Indexed ? QStringLiteral("收录") : QStringLiteral("反向链接");
}

QString TrendPointText(const TrendLine& line, const TrendPoint& point) {
    return point.date + QLatin1Char('\n') + line.valueName + QStringLiteral("：") + point.text;
}

QString NoDataNote() { return QStringLiteral("（无数据）"); }

TrendPanel EnginePanel(const Trend& trend, TrendKind kind, int dateTicks) {
    std::vector<TrendLine> lines;
    for (std::size_t e = 0; e < kEngineCount; ++e) {
        const bool indexed = kind == TrendKind::Indexed;
        const Slot slot = indexed ? IndexedSlot(e) : BacklinkSlot(e);
        lines.push_back(makeLine(trend, EngineShortName(e), SlotLabel(slot), kEngineColours[e],
                                 [indexed, e](const TrendDay& d) -> const QString& {
                                     return indexed ? d.indexed[e] : d.backlinks[e];
                                 }));
    }
    return finishPanel(EngineChartTitle(kind), trend, std::move(lines), dateTicks, false);
}

TrendPanel AlexaPanel(const Trend& trend, int dateTicks) {
    std::vector<TrendLine> lines;
    lines.push_back(makeLine(trend, SlotLabel(Slot::AlexaRank), SlotLabel(Slot::AlexaRank),
                             kAlexaColour,
                             [](const TrendDay& d) -> const QString& { return d.alexa; }));
    return finishPanel(SlotLabel(Slot::AlexaRank), trend, std::move(lines), dateTicks, true);
}

QString CountLabel(double value, double step) {
    const double magnitude = std::abs(value);
    double unit = 1;
    QString suffix;
    if (magnitude >= 1e8) {
        unit = 1e8;
        suffix = QStringLiteral("亿");
    } else if (magnitude >= 1e4) {
        unit = 1e4;
        suffix = QStringLiteral("万");
    }
    if (unit == 1) return QString::number(qint64(std::llround(value)));
    // Enough decimals that value and value + step read differently.
    int decimals = 0;
    while (decimals < 8 && std::abs(std::round(step / unit * std::pow(10.0, decimals))) < 1)
        ++decimals;
    while (decimals < 8) {
        const double scale = std::pow(10.0, decimals);
        if (std::abs(std::round(step / unit * scale) - step / unit * scale) < 1e-6) break;
        ++decimals;
    }
    QString text = QString::number(value / unit, 'f', decimals);
    if (text.contains(u'.')) {
        while (text.endsWith(u'0')) text.chop(1);
        if (text.endsWith(u'.')) text.chop(1);
    }
    return text + suffix;
}

}  // namespace orvex
