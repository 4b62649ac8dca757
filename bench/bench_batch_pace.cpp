// orvex-cli batch over a list of domains (100 unless ORVEX_BENCH_DOMAINS says otherwise)
// against the in-process demo engine server, every engine refusing (429) a client that
// asks faster than a real engine tolerates (4 at once, then one every 2 s), the program
// at its default pace (4 at once, then one every 3 s, with its spread).
//
// Judged by two figures: the refusals (want 0), and the wall time over what the pace
// allows (want <= 1.1): of every host, its requests beyond the burst times the interval,
// the longest of them. It takes minutes (100 domains ask Baidu 200 times: about 10).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "DemoServer.h"
#include "core/app/RunProgress.h"
#include "core/fetch/HostPace.h"
#include "core/probes/ProbeTable.h"
#include "core/workers/QueryEngine.h"

using namespace orvex;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int domains = std::max(1, qEnvironmentVariableIntValue("ORVEX_BENCH_DOMAINS") > 0
                                        ? qEnvironmentVariableIntValue("ORVEX_BENCH_DOMAINS")
                                        : 100);
    const PaceRule tolerance = *ParsePaceRule(QStringLiteral("4/2s"));
    const PaceRule pace = Endpoints::Defaults().defaultPace;

    demo::DemoServer server;
    server.setLimit(tolerance);
    QTemporaryDir home;
    QByteArray ini = server.endpointsIniText(20000);
    // No [pace] line: the program's own default.
    ini.replace(QByteArray("default=off\r\n"), QByteArray());
    QFile f(home.filePath(QStringLiteral("endpoints.ini")));
    if (!f.open(QIODevice::WriteOnly)) return 1;
    f.write(ini);
    f.close();
    QByteArray list;
    for (int i = 0; i < domains; ++i)
        list += (i ? "," : "") + QByteArray("d") + QByteArray::number(i) + ".example";
    QFile config(home.filePath(QStringLiteral("config.ini")));
    if (!config.open(QIODevice::WriteOnly)) return 1;
    config.write("[section]\r\nurl=" + list + "\r\n");
    config.close();

    // What the pace allows: the busiest host's requests beyond its burst, one interval each.
    InstallHostPolicy(server.endpoints());  // only to count the chains; their rule is the default
    qint64 allowedMs = 0;
    int busiest = 0;
    for (const HostChain& chain : OverviewHostChains(server.endpoints())) {
        int perQuery = 0;
        for (Slot slot : chain.slots) perQuery += slot == Slot::PageRank ? 2 : 1;
        const int requests = perQuery * domains;
        busiest = std::max(busiest, requests);
        allowedMs = std::max<qint64>(allowedMs,
                                     qint64(std::max(0, requests - pace.burst)) * pace.intervalMs);
    }

    QProcess cli;
    cli.setProgram(QStringLiteral(ORVEX_BIN_DIR "/orvex-cli"));
    cli.setArguments(
        {QStringLiteral("--home"), home.path(), QStringLiteral("batch"), QStringLiteral("--json")});
    QElapsedTimer clock;
    clock.start();
    cli.start();
    if (!cli.waitForStarted() || !cli.waitForFinished(-1)) return 1;
    const qint64 wallMs = clock.elapsed();
    const int documents = int(QJsonDocument::fromJson(cli.readAllStandardOutput()).array().size());

    std::printf(
        "batch of %d domains at the default pace %s against engines that tolerate %s:\n"
        "  %d documents, %d refusals (want 0), %lld requests to the busiest host\n"
        "  wall %.1f s, the pace allows %.1f s, ratio %.3f (want <= 1.1)\n",
        domains, PaceRuleText(pace).toUtf8().constData(),
        PaceRuleText(tolerance).toUtf8().constData(), documents, server.totalRefusals(),
        static_cast<long long>(busiest), wallMs / 1000.0, allowedMs / 1000.0,
        allowedMs > 0 ? double(wallMs) / double(allowedMs) : 0.0);
    return documents == domains && server.totalRefusals() == 0 ? 0 : 1;
}
