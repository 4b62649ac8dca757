// orvex-demo-server: the demo engine server as a program, for scripts/run --demo and
// for trying the program without the network. Serves until SIGINT or SIGTERM.

#include <pthread.h>
#include <signal.h>

#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "DemoServer.h"

using namespace orvex;
using namespace orvex::demo;

namespace {

void Usage(FILE* out) {
    std::fprintf(
        out,
        "usage: orvex-demo-server [--delay-ms N] [--fault MODE | --fault KEY=MODE]...\n"
        "                         [--write-endpoints DIR] [--timeout-ms N] [--pace RULE]\n"
        "                         [--update-version TEXT]\n"
        "\n"
        "Serves every page the program asks for on 127.0.0.1, one port per service,\n"
        "with figures derived from the domain. --write-endpoints writes DIR/endpoints.ini\n"
        "pointing at these ports; start orvex with --home DIR.\n"
        "\n"
        "MODE: %s,\n"
        "      limit:N/T (429 when asked faster than N at once, then one per T: 4/2s),\n"
        "      retry-after:S (the Retry-After seconds of the 429 answers)\n"
        "RULE: the [pace] default of the endpoints.ini written (default off: 4/3s, ...)\n"
        "KEY:  one service of [hosts] in endpoints.ini (baidu, google, ..., update)\n",
        FaultNames().join(QStringLiteral(", ")).toLocal8Bit().constData());
}

int UsageError(const char* why) {
    std::fprintf(stderr, "orvex-demo-server: %s\n", why);
    Usage(stderr);
    return 2;
}

std::optional<Endpoint> EndpointFromKey(const QString& key) {
    for (std::size_t i = 0; i < kEndpointCount; ++i)
        if (key == QLatin1String(EndpointKey(Endpoint(i)))) return Endpoint(i);
    return std::nullopt;
}

std::optional<int> ReadInt(const char* text) {
    bool ok = false;
    const int n = QString::fromLocal8Bit(text).toInt(&ok);
    if (!ok || n < 0) return std::nullopt;
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    struct FaultSetting {
        std::optional<Endpoint> endpoint;
        Fault fault;
        std::optional<PaceRule> limit;  // limit:N/T instead of a fault
        int retryAfter = -1;            // retry-after:S instead of a fault
    };
    QString pace = QStringLiteral("off");
    std::vector<FaultSetting> faults;
    int delayMs = 0;
    int timeoutMs = 20000;
    QString endpointsDir;
    QString version = kDemoOwnVersion;

    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "orvex-demo-server: %s needs a value\n", name);
                return nullptr;
            }
            return argv[++i];
        };
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            Usage(stdout);
            return 0;
        } else if (arg == QLatin1String("--delay-ms") || arg == QLatin1String("--timeout-ms")) {
            const char* v = value(argv[i]);
            if (!v) return UsageError("missing value");
            const std::optional<int> n = ReadInt(v);
            if (!n) return UsageError("not a number of milliseconds");
            (arg == QLatin1String("--delay-ms") ? delayMs : timeoutMs) = *n;
        } else if (arg == QLatin1String("--fault")) {
            const char* v = value("--fault");
            if (!v) return UsageError("missing value");
            const QString text = QString::fromLocal8Bit(v);
            FaultSetting setting{std::nullopt, Fault::None};
            QString mode = text;
            if (const qsizetype eq = text.indexOf(QLatin1Char('=')); eq >= 0) {
                setting.endpoint = EndpointFromKey(text.left(eq));
                if (!setting.endpoint) return UsageError("unknown service in --fault");
                mode = text.mid(eq + 1);
            }
            if (mode.startsWith(QLatin1String("limit:"))) {
                setting.limit = ParsePaceRule(mode.mid(6));
                if (!setting.limit || setting.limit->off)
                    return UsageError("limit wants N/T, e.g. limit:4/2s");
            } else if (mode.startsWith(QLatin1String("retry-after:"))) {
                bool ok = false;
                setting.retryAfter = mode.mid(12).toInt(&ok);
                if (!ok || setting.retryAfter < 0)
                    return UsageError("retry-after wants seconds, e.g. retry-after:30");
            } else {
                const std::optional<Fault> fault = FaultFromName(mode);
                if (!fault) return UsageError("unknown fault mode");
                setting.fault = *fault;
            }
            faults.push_back(setting);
        } else if (arg == QLatin1String("--pace")) {
            const char* v = value("--pace");
            if (!v) return UsageError("missing value");
            pace = QString::fromLocal8Bit(v).trimmed();
            if (!ParsePaceRule(pace)) return UsageError("--pace wants off or N/T, e.g. 4/3s");
        } else if (arg == QLatin1String("--write-endpoints")) {
            const char* v = value("--write-endpoints");
            if (!v) return UsageError("missing value");
            endpointsDir = QString::fromLocal8Bit(v);
        } else if (arg == QLatin1String("--update-version")) {
            const char* v = value("--update-version");
            if (!v) return UsageError("missing value");
            version = QString::fromLocal8Bit(v);
        } else {
            return UsageError("unknown option");
        }
    }

    // Every thread the server starts inherits this mask, so the signals reach sigwait.
    // A shell starts background programs with SIGINT ignored; an ignored signal is
    // dropped before sigwait could see it, so the default comes back first.
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::signal(sig, SIG_DFL);
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    DemoServer server;
    if (!server.isRunning()) {
        std::fprintf(stderr, "orvex-demo-server: could not listen on 127.0.0.1\n");
        return 1;
    }
    server.setDelayMs(delayMs);
    server.setUpdateVersion(version);
    for (const FaultSetting& f : faults) {
        if (f.limit) {
            if (f.endpoint)
                server.setLimit(*f.endpoint, f.limit);
            else
                server.setLimit(f.limit);
        } else if (f.retryAfter >= 0) {
            if (f.endpoint)
                server.setRetryAfter(*f.endpoint, f.retryAfter);
            else
                server.setRetryAfter(f.retryAfter);
        } else if (f.endpoint) {
            server.setFault(*f.endpoint, f.fault);
        } else {
            server.setFault(f.fault);
        }
    }
    if (!endpointsDir.isEmpty()) {
        QString error;
        if (!server.writeEndpointsIni(endpointsDir, timeoutMs, &error, pace)) {
            std::fprintf(stderr, "orvex-demo-server: cannot write %s/endpoints.ini: %s\n",
                         endpointsDir.toLocal8Bit().constData(), error.toLocal8Bit().constData());
            return 1;
        }
    }

    for (std::size_t i = 0; i < kEndpointCount; ++i) {
        const Endpoint e = Endpoint(i);
        QString line = QString::fromLatin1(EndpointKey(e)).leftJustified(10) + QStringLiteral(" ") +
                       server.url(e, QStringLiteral("/"));
        if (server.fault(e) != Fault::None)
            line += QStringLiteral("  (") + FaultName(server.fault(e)) + QLatin1Char(')');
        std::printf("%s\n", line.toLocal8Bit().constData());
    }
    if (!endpointsDir.isEmpty())
        std::printf("endpoints.ini written to %s\n", endpointsDir.toLocal8Bit().constData());
    std::printf("orvex-demo-server ready\n");
    std::fflush(stdout);

    int received = 0;
    sigwait(&signals, &received);
    server.stop();
    return 0;
}
