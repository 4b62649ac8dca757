// orvex-cli on a history of 10,000 domains x 365 days (268 MB), each command a process
// of its own measured from outside (wall time, and peak resident memory by wait4):
//
// - `history show` of a domain in the middle of the file, against a plain read of the
//   same file (dd into /dev/null, 1 MiB at a time): the ratio should stay below 3, as
//   the section is found on the bytes and only it is decoded;
// - peak resident memory over the file's size for show, the save of a new day's line
//   (`query --save` against the in-process demo server) and the delete of a domain:
//   each below 2;
// - the delete and the save of a day's line, streamed, against a read of the file plus
//   its atomic rewrite: at most 1.3, and under 32 MiB of peak memory;
// - the same save on a history of about the same size in three sections (3 domains x
//   1,200,000 days), into the middle section and into the last: the save walks the
//   lines of a section of 89 MB and still holds only a few pieces of the file.

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>

#include "BenchHistory.h"
#include "DemoServer.h"
#include "core/base/AtomicFile.h"
#include "core/history/HistoryFile.h"

namespace {

using namespace orvex;
using namespace orvex::bench;

constexpr int kDomains = 10000;
constexpr int kDays = 365;

struct Fixture {
    QTemporaryDir home;
    QString generated;
    qint64 fileBytes = 0;
    QString domain = BenchDomain(kDomains / 2);
    Fixture() {
        generated = GeneratedHistory(kDomains, kDays, QDate::currentDate().addDays(-1));
        fileBytes = QFileInfo(generated).size();
        InstallHistory(generated, home.path());
    }
    QString history() const { return home.path() + QStringLiteral("/history.txt"); }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

double Mb(long kb) { return kb / 1024.0; }

void BM_ShowOverPlainRead(benchmark::State& state) {
    Fixture& f = fixture();
    double showSeconds = 0;
    double readSeconds = 0;
    long showRss = 0;
    for (auto _ : state) {
        const ChildRun read =
            RunChild({QStringLiteral("/usr/bin/dd"), QStringLiteral("if=") + f.history(),
                      QStringLiteral("of=/dev/null"), QStringLiteral("bs=1M")});
        const ChildRun show =
            RunChild({Cli(), QStringLiteral("--home"), f.home.path(), QStringLiteral("history"),
                      QStringLiteral("show"), f.domain, QStringLiteral("--json")});
        if (read.exitCode != 0 || show.exitCode != 0) state.SkipWithError("a child failed");
        readSeconds += read.seconds;
        showSeconds += show.seconds;
        showRss = std::max(showRss, show.maxRssKb);
        state.SetIterationTime(show.seconds);
    }
    const double n = double(state.iterations());
    const double rssRatio = showRss * 1024.0 / double(f.fileBytes);
    state.counters["show_ms"] = showSeconds / n * 1000;
    state.counters["read_ms"] = readSeconds / n * 1000;
    state.counters["ratio"] = showSeconds / readSeconds;
    state.counters["rss_over_file"] = rssRatio;
    std::printf(
        "history show on %.0f MB: %.0f ms; plain read %.0f ms; ratio %.2f (want <= 3); "
        "peak memory %.0f MB, %.2f x the file (want <= 2)\n",
        double(f.fileBytes) / 1e6, showSeconds / n * 1000, readSeconds / n * 1000,
        showSeconds / readSeconds, Mb(showRss), rssRatio);
}
BENCHMARK(BM_ShowOverPlainRead)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// Runs orvex-cli with words on a fresh copy of the history each iteration, times it and
// prints the peak memory of the runs against the file's size, which should stay at or
// below 2.
void PeakMemoryOverFile(benchmark::State& state, const QStringList& words, const char* what) {
    Fixture& f = fixture();
    long rss = 0;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        InstallHistory(f.generated, f.home.path());
        state.ResumeTiming();
        const ChildRun run =
            RunChild(QStringList{Cli(), QStringLiteral("--home"), f.home.path()} + words);
        if (run.exitCode != 0) state.SkipWithError("orvex-cli failed");
        rss = std::max(rss, run.maxRssKb);
        seconds += run.seconds;
        state.SetIterationTime(run.seconds);
    }
    InstallHistory(f.generated, f.home.path());
    const double ratio = rss * 1024.0 / double(f.fileBytes);
    state.counters["rss_over_file"] = ratio;
    std::printf("%s on %.0f MB: %.0f ms; peak memory %.0f MB, %.2f x the file (want <= 2)\n", what,
                double(f.fileBytes) / 1e6, seconds / double(state.iterations()) * 1000, Mb(rss),
                ratio);
}

void BM_SaveMemory(benchmark::State& state) {
    Fixture& f = fixture();
    demo::DemoServer server;
    if (!server.writeEndpointsIni(f.home.path())) state.SkipWithError("cannot write endpoints.ini");
    PeakMemoryOverFile(state, {QStringLiteral("query"), QStringLiteral("--save"), f.domain},
                       "query --save (a new day's line)");
    QFile::remove(f.home.path() + QStringLiteral("/endpoints.ini"));
}
BENCHMARK(BM_SaveMemory)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DeleteMemory(benchmark::State& state) {
    PeakMemoryOverFile(state,
                       {QStringLiteral("history"), QStringLiteral("delete"), fixture().domain,
                        QStringLiteral("--json")},
                       "history delete");
}
BENCHMARK(BM_DeleteMemory)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The floor of a rewrite: the whole history of dir read, then written again atomically;
// its seconds, *ok when both steps succeeded.
double ReadAndWriteAtomically(const QString& dir, bool* ok) {
    QElapsedTimer floor;
    floor.start();
    FileRead read = ReadWholeFile(dir + QStringLiteral("/history.txt"));
    *ok = read.status == ReadStatus::Ok &&
          WriteFileAtomically(dir + QStringLiteral("/history.txt"), read.bytes);
    return double(floor.nsecsElapsed()) / 1e9;
}

// The delete against its floor: a read of the whole file plus its atomic rewrite (the
// same bytes into a new file beside it, flushed and renamed), in this process. The
// delete is a process of its own (its start included), which streams the file through a
// small buffer: the ratio should stay at or below 1.3 and its peak memory under 32 MiB,
// whatever the file's size.
void BM_DeleteOverReadAndWrite(benchmark::State& state) {
    Fixture& f = fixture();
    QTemporaryDir floorDir;
    double deleteSeconds = 0;
    double floorSeconds = 0;
    long rss = 0;
    for (auto _ : state) {
        state.PauseTiming();
        InstallHistory(f.generated, f.home.path());
        InstallHistory(f.generated, floorDir.path());
        state.ResumeTiming();
        bool floorOk = false;
        const double floorRun = ReadAndWriteAtomically(floorDir.path(), &floorOk);
        const ChildRun run =
            RunChild({Cli(), QStringLiteral("--home"), f.home.path(), QStringLiteral("history"),
                      QStringLiteral("delete"), f.domain, QStringLiteral("--json")});
        if (!floorOk || run.exitCode != 0) state.SkipWithError("a run failed");
        floorSeconds += floorRun;
        deleteSeconds += run.seconds;
        rss = std::max(rss, run.maxRssKb);
        state.SetIterationTime(run.seconds);
    }
    InstallHistory(f.generated, f.home.path());
    const double n = double(state.iterations());
    state.counters["ratio"] = deleteSeconds / floorSeconds;
    state.counters["peak_mib"] = Mb(rss);
    std::printf(
        "history delete on %.0f MB: %.0f ms; read + atomic write %.0f ms; ratio %.2f (want <= "
        "1.3); "
        "peak memory %.1f MiB (want < 32)\n",
        double(f.fileBytes) / 1e6, deleteSeconds / n * 1000, floorSeconds / n * 1000,
        deleteSeconds / floorSeconds, Mb(rss));
}
BENCHMARK(BM_DeleteOverReadAndWrite)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The save of a new day's line into domain's section of the history generated against
// the same floor: the save runs in this process (SaveHistory, the merged save of one
// line), and streams the file as the delete does, so the ratio should stay at or below
// 1.3; its peak memory, taken from `query --save` as a process of its own (against the
// in-process demo server), under 32 MiB whatever the file's or the section's size.
void SaveOverReadAndWrite(benchmark::State& state, const QString& generated, const QString& home,
                          const QString& domain, const char* what) {
    QTemporaryDir floorDir;
    demo::DemoServer server;
    if (!server.writeEndpointsIni(home)) state.SkipWithError("cannot write endpoints.ini");
    SiteMetrics metrics;
    for (QString& v : metrics) v = QStringLiteral("12345");
    double saveSeconds = 0;
    double floorSeconds = 0;
    long rss = 0;
    for (auto _ : state) {
        state.PauseTiming();
        InstallHistory(generated, home);
        InstallHistory(generated, floorDir.path());
        state.ResumeTiming();
        bool floorOk = false;
        const double floorRun = ReadAndWriteAtomically(floorDir.path(), &floorOk);
        QElapsedTimer save;
        save.start();
        const bool saveOk = bool(SaveHistory(home, domain, metrics));
        const double saveRun = double(save.nsecsElapsed()) / 1e9;
        state.PauseTiming();
        InstallHistory(generated, home);
        const ChildRun run = RunChild({Cli(), QStringLiteral("--home"), home,
                                       QStringLiteral("query"), QStringLiteral("--save"), domain});
        state.ResumeTiming();
        if (!floorOk || !saveOk || run.exitCode != 0) state.SkipWithError("a run failed");
        floorSeconds += floorRun;
        saveSeconds += saveRun;
        rss = std::max(rss, run.maxRssKb);
        state.SetIterationTime(saveRun);
    }
    InstallHistory(generated, home);
    QFile::remove(home + QStringLiteral("/endpoints.ini"));
    const double n = double(state.iterations());
    state.counters["ratio"] = saveSeconds / floorSeconds;
    state.counters["peak_mib"] = Mb(rss);
    std::printf(
        "%s on %.0f MB: %.0f ms; read + atomic write %.0f ms; ratio %.2f (want "
        "<= 1.3); query --save peak memory %.1f MiB (want < 32)\n",
        what, double(QFileInfo(generated).size()) / 1e6, saveSeconds / n * 1000,
        floorSeconds / n * 1000, saveSeconds / floorSeconds, Mb(rss));
}

void BM_SaveOverReadAndWrite(benchmark::State& state) {
    Fixture& f = fixture();
    SaveOverReadAndWrite(state, f.generated, f.home.path(), f.domain, "history save");
}
BENCHMARK(BM_SaveOverReadAndWrite)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// A history of about the same size whose three sections are each about a third of it.
constexpr int kBigSections = 3;
constexpr int kBigSectionDays = 1200000;

struct BigSections {
    QTemporaryDir home;
    QString generated =
        GeneratedHistory(kBigSections, kBigSectionDays, QDate::currentDate().addDays(-1));
};

BigSections& bigSections() {
    static BigSections b;
    return b;
}

// The save into section 1 (the middle one) or 2 (the last).
void BM_SaveIntoABigSectionOverReadAndWrite(benchmark::State& state) {
    BigSections& b = bigSections();
    const int section = int(state.range(0));
    SaveOverReadAndWrite(state, b.generated, b.home.path(), BenchDomain(section),
                         section + 1 < kBigSections ? "history save into a middle section of 89 MB"
                                                    : "history save into a last section of 89 MB");
}
BENCHMARK(BM_SaveIntoABigSectionOverReadAndWrite)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
