// orvex-cli batch --save over a saved list of 1,000 domains, on a history that already
// holds those 1,000 domains x 365 days (26.8 MB), against the in-process demo engine
// server without delay; today is the day after the history's last, so every save
// appends a line to its section.
//
// The floor is the same batch without --save. The ratio of the two wall times is the
// cost of keeping the history, which should stay below 1.2: the saves of a run are
// merged into about one rewrite of the file per second. The rewrites are counted by
// watching the data directory for the renames that put a new history.txt in place.

#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/inotify.h>

#include <QTemporaryDir>
#include <atomic>
#include <cstring>
#include <thread>

#include "BenchHistory.h"
#include "DemoServer.h"
#include "core/domains/DomainList.h"

namespace {

using namespace orvex;
using namespace orvex::bench;

constexpr int kDomains = 1000;
constexpr int kDays = 365;

// Counts the renames onto history.txt in dir while it lives.
class RewriteCounter {
public:
    explicit RewriteCounter(const QString& dir) {
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd >= 0) inotify_add_watch(m_fd, QFile::encodeName(dir).constData(), IN_MOVED_TO);
        m_thread = std::thread([this] { run(); });
    }
    ~RewriteCounter() {
        m_stop = true;
        m_thread.join();
        if (m_fd >= 0) ::close(m_fd);
    }
    int count() const { return m_count; }

private:
    void run() {
        alignas(struct inotify_event) char buffer[4096];
        while (!m_stop) {
            struct pollfd p {
                m_fd, POLLIN, 0
            };
            if (::poll(&p, 1, 20) <= 0) continue;
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const struct inotify_event*>(buffer + at);
                if (e->len && std::strcmp(e->name, "history.txt") == 0) ++m_count;
                at += ssize_t(sizeof(struct inotify_event) + e->len);
            }
        }
    }
    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_count{0};
    std::thread m_thread;
};

// The lines of today in the file.
int TodaysLines(const QString& dataDir, const QString& today) {
    QFile f(dataDir + QStringLiteral("/history.txt"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray key = "\r\n" + today.toLatin1() + "=";
    return int(f.readAll().count(key));
}

void BM_BatchSaveOverBatch(benchmark::State& state) {
    demo::DemoServer server;
    QTemporaryDir home;
    if (!server.writeEndpointsIni(home.path())) state.SkipWithError("cannot write endpoints.ini");
    QStringList domains;
    for (int k = 0; k < kDomains; ++k) domains << BenchDomain(k);
    if (!WriteDomainListValue(home.path(), domains.join(u',')))
        state.SkipWithError("cannot write config.ini");
    const QDate today = QDate::currentDate();
    const QString generated = GeneratedHistory(kDomains, kDays, today.addDays(-1));
    const qint64 fileBytes = QFileInfo(generated).size();

    double batchSeconds = 0;
    double saveSeconds = 0;
    int rewrites = 0;
    for (auto _ : state) {
        if (!InstallHistory(generated, home.path())) state.SkipWithError("cannot copy the history");
        const ChildRun plain = RunChild({Cli(), QStringLiteral("--home"), home.path(),
                                         QStringLiteral("batch"), QStringLiteral("--json")});
        if (plain.exitCode != 0) state.SkipWithError("batch failed");
        if (!InstallHistory(generated, home.path())) state.SkipWithError("cannot copy the history");
        ChildRun saved;
        {
            RewriteCounter counter(home.path());
            saved = RunChild({Cli(), QStringLiteral("--home"), home.path(), QStringLiteral("batch"),
                              QStringLiteral("--save"), QStringLiteral("--json")});
            rewrites += counter.count();
        }
        if (saved.exitCode != 0) state.SkipWithError("batch --save failed");
        if (TodaysLines(home.path(), ShortDate(today)) != kDomains)
            state.SkipWithError("a day line is missing");
        batchSeconds += plain.seconds;
        saveSeconds += saved.seconds;
        state.SetIterationTime(saved.seconds);
    }
    const double n = double(state.iterations());
    state.counters["batch_s"] = batchSeconds / n;
    state.counters["batch_save_s"] = saveSeconds / n;
    state.counters["rewrites"] = rewrites / n;
    state.counters["ratio"] = saveSeconds / batchSeconds;
    std::printf(
        "batch --save of %d domains on a %.1f MB history: %.2f s; batch: %.2f s; %.1f rewrites a "
        "run; "
        "ratio %.2f (want <= 1.2)\n",
        kDomains, double(fileBytes) / 1e6, saveSeconds / n, batchSeconds / n, rewrites / n,
        saveSeconds / batchSeconds);
}
BENCHMARK(BM_BatchSaveOverBatch)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
