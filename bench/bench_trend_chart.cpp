// The trend chart of one domain with a year of days, once its rows are read: the
// panels (numbers, runs, ticks), the picture orvex-cli paints (1000 x 420), and the
// history window's chart built from the table's texts and drawn (834 x 310). Three
// histories: a real-looking one (an engine fails now and then), one where every engine
// fails every other day (every line broken into one run per day), one without a gap.
//
// Judged by the ratio of the time to one frame at 60 Hz (16 ms): well under 1.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "WindowBenchMain.h"
#include "core/base/DateText.h"
#include "core/history/Export.h"
#include "core/history/Trend.h"
#include "draw/history/TrendPicture.h"
#include "gui/history/TrendChart.h"

namespace {

using namespace orvex;
using Clock = std::chrono::steady_clock;

constexpr double kFrameMs = 16.0;
constexpr int kDays = 365;

// A year of day lines; failing(day, engine) makes a value "X".
template <typename Failing>
std::vector<HistoryRow> MakeRows(Failing failing, int days = kDays) {
    std::vector<HistoryRow> rows;
    const QDate first(2010, 1, 1);
    for (int d = 0; d < days; ++d) {
        HistoryRow row{ShortDate(first.addDays(d)), {}};
        for (int e = 0; e < 7; ++e) {
            const int indexed = 1000 * (e + 1) + (d * 37 + e * 11) % 400;
            const int backlinks = 100 * (e + 1) + (d * 13 + e * 7) % 90;
            const QString in = failing(d, e) ? QStringLiteral("X") : QString::number(indexed);
            const QString back =
                failing(d, e + 3) ? QStringLiteral("X") : QString::number(backlinks);
            row.fields.append(in + QLatin1Char('/') + back);
        }
        row.fields.append(QString::number(80000 - d * 20 + (d * 7) % 300));
        rows.push_back(row);
    }
    return rows;
}

std::vector<HistoryRow> RealRows() {
    return MakeRows(
        [](int d, int e) { return (d * 7 + e * 13) % 20 == 0; });  // one value in twenty
}
std::vector<HistoryRow> WholeRows() {
    return MakeRows([](int, int) { return false; });
}
std::vector<HistoryRow> BrokenRows() {
    return MakeRows([](int d, int) { return d % 2 == 1; });
}

// 0: real-looking, 1: a gap every other day, 2: no gap.
std::vector<HistoryRow> Rows(std::int64_t which) {
    return which == 0 ? RealRows() : which == 1 ? BrokenRows() : WholeRows();
}
const char* const kHistoryNames[] = {"real-looking history", "a gap every other day", "no gap"};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void Report(benchmark::State& state, const char* what, double totalMs) {
    const double ms = totalMs / double(state.iterations());
    state.counters["ms"] = ms;
    state.counters["ratio_to_frame"] = ms / kFrameMs;
    std::printf("%s, %d days: %.2f ms, ratio to a %.0f ms frame %.3f (want well under 1)\n", what,
                kDays, ms, kFrameMs, ms / kFrameMs);
}

void BM_TrendPanels(benchmark::State& state) {
    const std::vector<HistoryRow> rows = RealRows();
    double total = 0;
    int points = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const Trend trend = ReadTrend(rows);
        const TrendPanels panels =
            MakeTrendPanels(trend, TrendKind::Indexed, QSizeF(kDefaultPictureSize));
        points = panels.points();
        benchmark::DoNotOptimize(points);
        const auto t1 = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        total += Ms(t1 - t0);
    }
    state.counters["points"] = points;
    Report(state, "trend panels from the rows", total);
}
BENCHMARK(BM_TrendPanels)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TrendPicture(benchmark::State& state) {
    const std::vector<HistoryRow> rows = Rows(state.range(0));
    double total = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const Trend trend = ReadTrend(rows);
        const QImage image =
            TrendImage(MakeTrendPanels(trend, TrendKind::Indexed, QSizeF(kDefaultPictureSize)),
                       kDefaultPictureSize);
        benchmark::DoNotOptimize(image.constBits());
        const auto t1 = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        total += Ms(t1 - t0);
    }
    const QString what =
        QStringLiteral("picture 1000x420 painted, ") + QLatin1String(kHistoryNames[state.range(0)]);
    Report(state, what.toUtf8().constData(), total);
}
BENCHMARK(BM_TrendPicture)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(30)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_TrendWindowChart(benchmark::State& state) {
    const TextGrid grid = HistoryGrid(Rows(state.range(0)));
    TrendChartView view;
    view.resize(834, 310);
    view.show();
    QCoreApplication::processEvents();
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    double total = 0;
    int kind = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // A fresh table each time, alternating the kind so that nothing is left from the last.
        view.setKind(kind++ % 2 ? TrendKind::Backlinks : TrendKind::Indexed);
        view.showTrend(ReadTrend(GridRows(grid)));
        QPainter painter(&image);
        view.render(&painter);
        painter.end();
        const auto t1 = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        total += Ms(t1 - t0);
    }
    state.counters["points"] = double(view.panels().points());
    const QString what = QStringLiteral("window chart 834x310 built and drawn, ") +
                         QLatin1String(kHistoryNames[state.range(0)]);
    Report(state, what.toUtf8().constData(), total);
}
BENCHMARK(BM_TrendWindowChart)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(30)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The pointer resting on one point, then another, of a chart of ten years of days (3,650,
// a value in twenty failed): the time from the move to the end of the repaint it causes.
// The drawn chart is kept, so only the rings repaint. Judged against 5 ms.
void BM_TrendHoverTenYears(benchmark::State& state) {
    constexpr int kTenYears = 3650;
    constexpr double kWantMs = 5.0;
    TrendChartView view;
    view.resize(834, 310);
    view.show();
    view.showTrend(
        ReadTrend(MakeRows([](int d, int e) { return (d * 7 + e * 13) % 20 == 0; }, kTenYears)));
    QCoreApplication::processEvents();  // the first paint draws the chart once
    QWidget* canvas = view.canvas();
    const TrendPanel& panel = view.panels().engines;
    const TrendLayout layout = LayOutTrendPanel(EnginePanelRect(QRectF(canvas->rect())), panel);
    // Two points far apart on the first line.
    const auto& run = panel.lines.front().runs.front();
    const QPointF spots[2] = {
        layout.position(panel, run[run.size() / 4].x, run[run.size() / 4].y),
        layout.position(panel, run[run.size() * 3 / 4].x, run[run.size() * 3 / 4].y)};
    double total = 0;
    double worst = 0;
    int turn = 0;
    for (auto _ : state) {
        const QPointF at = spots[turn++ % 2];
        const auto t0 = Clock::now();
        QMouseEvent move(QEvent::MouseMove, at, canvas->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(canvas, &move);
        QCoreApplication::processEvents();  // the repaint the move asked for
        const auto t1 = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        total += Ms(t1 - t0);
        worst = std::max(worst, Ms(t1 - t0));
    }
    if (view.hoverText().isEmpty()) state.SkipWithError("the pointer found no point");
    const double ms = total / double(state.iterations());
    state.counters["ms"] = ms;
    state.counters["worst_ms"] = worst;
    std::printf("hover repaint, %d days: %.2f ms on average, %.2f ms at worst (want <= %.0f ms)\n",
                kTenYears, ms, worst, kWantMs);
}
BENCHMARK(BM_TrendHoverTenYears)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return orvex::bench::RunWindowBenchmarks(argc, argv); }
