// The window thread while the history window works on a history of 10,000 domains x
// 365 days (268 MB): opening it (the list of 10,000 domains and the first table),
// choosing another domain (its table and chart), deleting a domain (the rewrite, the
// list and the table again), and a day line saved from the window thread as a finished
// query saves it (the rewrite of the 268 MB file on the file thread).
//
// A 1 ms heartbeat timer runs on the window thread; the longest gap between two of its
// ticks, less the period, is the longest the window could not react. It should stay
// below 20 ms in every phase: the file work runs on the file thread, which lets go of
// its buffers before the window gets the result, and the window fills what it shows
// without one long step.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "BenchHistory.h"
#include "WindowBenchMain.h"
#include "core/base/Mailbox.h"
#include "core/history/HistorySaves.h"
#include "gui/history/HistoryWindow.h"
#include "support/RecordingSeams.h"

namespace {

using namespace orvex;
using namespace orvex::bench;

constexpr int kDomains = 10000;
constexpr int kDays = 365;

void BM_HistoryWindowStalls(benchmark::State& state) {
    static test::RecordingSeams seams;
    seams.answerOk = true;
    QTemporaryDir home;
    const QString generated = GeneratedHistory(kDomains, kDays, QDate::currentDate().addDays(-1));
    // The window's fonts are loaded by the program's start, before any history window.
    {
        QTemporaryDir empty;
        HistoryWindow warm(empty.path());
        warm.show();
        QCoreApplication::processEvents();
    }
    double worst[4] = {0, 0, 0, 0};
    double worstIdle = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!InstallHistory(generated, home.path())) state.SkipWithError("cannot copy the history");
        state.ResumeTiming();
        HistoryWindow* window = nullptr;
        QComboBox* list = nullptr;
        QPushButton* deleteButton = nullptr;
        QTableWidget* grid = nullptr;
        const double open = LongestStallMs(
            [&] {
                window = new HistoryWindow(home.path());
                window->show();
                list = window->findChild<QComboBox*>(QStringLiteral("Combo1"));
                deleteButton = window->findChild<QPushButton*>(QStringLiteral("Command3"));
                grid = window->findChild<QTableWidget*>(QStringLiteral("MS1"));
            },
            // The first table is complete when "删除" is enabled again.
            [&] {
                return list && list->count() == kDomains && grid->rowCount() == kDays + 1 &&
                       deleteButton->isEnabled();
            });
        const double fill = LongestStallMs(
            [&] {
                list->setCurrentIndex(kDomains / 2);
                Q_EMIT list->activated(kDomains / 2);
            },
            [&] { return deleteButton->isEnabled(); });
        const double remove = LongestStallMs(
            [&] { deleteButton->click(); },
            [&] { return list->count() == kDomains - 1 && deleteButton->isEnabled(); });
        bool saved = false;
        const double save = LongestStallMs(
            [&] {
                SiteMetrics metrics;
                metrics.fill(QStringLiteral("123"));
                QueueHistorySave(
                    home.path(), BenchDomain(kDomains / 3), metrics, {}, SaveTiming::Soon,
                    [&saved](const FileResult&) { PostTo(qApp, [&saved] { saved = true; }); });
            },
            [&] { return saved; });
        // Half a second with nothing to do: what the machine itself costs the heartbeat.
        QElapsedTimer idleClock;
        const double idle =
            LongestStallMs([&] { idleClock.start(); },
                           [&] { return idleClock.isValid() && idleClock.elapsed() > 500; });
        worstIdle = std::max(worstIdle, idle);
        delete window;
        const double phases[4] = {open, fill, remove, save};
        for (int k = 0; k < 4; ++k) worst[k] = std::max(worst[k], phases[k]);
        if (qEnvironmentVariableIsSet("ORVEX_BENCH_VERBOSE"))
            std::printf("open %.1f  fill %.1f  delete %.1f  save %.1f  idle %.1f ms\n", open, fill,
                        remove, save, idle);
        state.SetIterationTime(*std::max_element(phases, phases + 4) / 1000.0);
    }
    state.counters["open_ms"] = worst[0];
    state.counters["fill_ms"] = worst[1];
    state.counters["delete_ms"] = worst[2];
    state.counters["save_ms"] = worst[3];
    state.counters["idle_ms"] = worstIdle;
    std::printf(
        "window thread with a %d-domain history: longest stall opening %.1f ms, filling %.1f ms, "
        "deleting %.1f ms, saving %.1f ms (want < 20 ms each; idle %.1f ms)\n",
        kDomains, worst[0], worst[1], worst[2], worst[3], worstIdle);
}
BENCHMARK(BM_HistoryWindowStalls)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return orvex::bench::RunWindowBenchmarks(argc, argv); }
