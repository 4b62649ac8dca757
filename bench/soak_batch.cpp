// Soak: 300 consecutive overview queries from the main window, as one batch run over a
// saved list of 300 domains, against the in-process demo engine server with no delay,
// auto-save on (every query saves its day line to history.txt).
//
// Resident memory (from /proc/self/statm) is read after query 20 (when every cache the
// program keeps has been built) and after query 300; the growth between them must stay
// below 5 MB. Every record the run keeps, and every domain's line in history.txt, must
// be the figures the server gives for that domain: nothing is lost on the way.
//
//   soak_batch [--benchmark_... options]   exit status 1 when a check fails
//
// In the address-checker build the memory figures mean little (the checker keeps freed
// blocks in quarantine), so only the records are checked there, and LeakSanitizer
// reports any leak when the program ends.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>

#include "DemoServer.h"
#include "WindowBenchMain.h"
#include "core/app/ResultRecord.h"
#include "core/base/FileQueue.h"
#include "core/base/ProfileFile.h"
#include "core/history/HistoryFile.h"
#include "core/probes/ProbeTable.h"
#include "gui/app/Artwork.h"
#include "gui/app/MainWindow.h"
#include "gui/kit/UiSeams.h"
#include "support/HistoryTextReference.h"
#include "support/RecordingSeams.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVEX_SOAK_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ORVEX_SOAK_ASAN 1
#endif

namespace {

using namespace orvex;

// ORVEX_SOAK_QUERIES=N runs N queries instead (to see how a growth scales).
const int kQueries = qEnvironmentVariableIsSet("ORVEX_SOAK_QUERIES")
                         ? std::max(30, qEnvironmentVariableIntValue("ORVEX_SOAK_QUERIES"))
                         : 300;
constexpr int kWarmQueries = 20;
constexpr double kMaxGrowthMb = 5.0;

bool g_failed = false;

// Every question is answered with Cancel.
using QuietSeams = orvex::test::RecordingSeams;

double ResidentMb() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return -1;
    long size = 0, resident = 0;
    const int n = std::fscanf(f, "%ld %ld", &size, &resident);
    std::fclose(f);
    if (n != 2) return -1;
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

QString Domain(int i) { return QStringLiteral("soak%1.example").arg(i + 1); }

int Completed(const MainWindow& window) {
    int n = 0;
    for (const QString& record : window.resultCache())
        if (!record.isEmpty()) ++n;
    return n;
}

void Fail(benchmark::State& state, const char* why) {
    std::fprintf(stderr, "soak: %s\n", why);
    g_failed = true;
    state.SkipWithError(why);
}

void BM_SoakBatch(benchmark::State& state) {
    static QuietSeams seams;
    SetUiSeams(&seams);
    demo::DemoServer server;
    QTemporaryDir home;
    QStringList domains;
    for (int i = 0; i < kQueries; ++i) domains << Domain(i);
    if (!WriteProfileString(home.path() + QStringLiteral("/config.ini"), QStringLiteral("section"),
                            QStringLiteral("url"), domains.join(u','))) {
        Fail(state, "cannot write config.ini");
        return;
    }

    for (auto _ : state) {
        MainWindow window(home.path(), server.endpoints());
        window.setExitAction([] {});
        window.show();
        auto* check1 = window.findChild<QCheckBox*>(QStringLiteral("Check1"));
        auto* command1 = window.findChild<QPushButton*>(QStringLiteral("Command1"));

        double warmMb = 0, endMb = 0;
        QElapsedTimer clock;
        QEventLoop loop;
        QTimer poll;
        poll.setInterval(1);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            const int done = Completed(window);
            // The server's log of every request it answered is the harness's memory, not
            // the program's.
            server.clearRequests();
            if (done >= kWarmQueries && warmMb == 0) warmMb = ResidentMb();
            if (!window.batchActive() && command1->isEnabled() && done >= kQueries) loop.quit();
            if (clock.elapsed() > 600000) loop.quit();  // ends a run that hangs for good
        });

        check1->click();  // batch mode over the saved list
        clock.start();
        command1->click();
        poll.start();
        loop.exec();
        poll.stop();
        const double seconds = clock.elapsed() / 1000.0;

        // The last saves may still be on the file thread.
        std::atomic<bool> saved{false};
        RunSerial([&saved] { saved = true; });
        while (!saved) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        endMb = ResidentMb();

        const int done = Completed(window);
        int wrongRecords = 0;
        for (int i = 0; i < kQueries; ++i) {
            // The services that are gone show "停用", the rest their figures.
            SiteMetrics figures = demo::ExpectedOverview(Domain(i));
            const RetiredSlots retired = ActiveRetiredSlots();
            for (std::size_t k = 0; k < kSlotCount; ++k)
                if (retired[k]) figures[k] = kRetired;
            const QString want = JoinRecord(figures);
            if (i >= window.resultCache().size() || window.resultCache()[i] != want) ++wrongRecords;
        }
        const std::optional<QString> history = reference::ReadHistoryText(home.path());
        int missingLines = 0;
        for (int i = 0; i < kQueries; ++i)
            if (!history || reference::DomainHistoryRows(*history, Domain(i)).size() != 1)
                ++missingLines;

        const double growth = endMb - warmMb;
        std::printf(
            "soak: %d queries in %.1f s; resident %.1f MB after query %d, %.1f MB after query %d, "
            "growth %.2f MB (limit %.0f MB); wrong records %d, missing history lines %d\n",
            done, seconds, warmMb, kWarmQueries, endMb, kQueries, growth, kMaxGrowthMb,
            wrongRecords, missingLines);
        state.counters["queries"] = done;
        state.counters["rss_after_20_mb"] = warmMb;
        state.counters["rss_after_300_mb"] = endMb;
        state.counters["growth_mb"] = growth;
        state.counters["seconds"] = seconds;

        if (done != kQueries)
            Fail(state, "the batch run did not complete every query");
        else if (wrongRecords)
            Fail(state, "records differ from the server's figures");
        else if (missingLines)
            Fail(state, "history.txt lacks the day line of a domain");
#ifndef ORVEX_SOAK_ASAN
        else if (growth >= kMaxGrowthMb)
            Fail(state, "resident memory grew by 5 MB or more");
#endif
    }
    SetUiSeams(nullptr);
}
BENCHMARK(BM_SoakBatch)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    const int code = orvex::bench::RunWindowBenchmarks(argc, argv);
    return code != 0 ? code : (g_failed ? 1 : 0);
}
