// orvex-cli batch [--save] [--json]: batch mode switched on in a freshly started program
// and the query button pressed; the run goes over the saved list as the window's does.
//
// Each domain's document is written as soon as its query ends, so a long list costs no
// memory; a terminal on stderr sees the run's progress; a stop signal (SIGTERM, SIGINT,
// SIGHUP) stops the run with every finished domain saved, and the array is closed all the same.

#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "cli/Alerting.h"
#include "cli/Cli.h"
#include "cli/CycleRun.h"
#include "cli/QueryDocument.h"
#include "core/app/QueryCycleSummary.h"
#include "core/app/RunProgress.h"
#include "core/base/MessageLanguage.h"
#include "core/base/StopSignals.h"
#include "core/domains/DomainList.h"

namespace orvex::cli {
namespace {

constexpr const char* kUsage = "batch [--save] [--json]";

void WriteOut(const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// The array (or the text blocks) written one element at a time, exactly as one
// document written at the end would read.
class StreamedList {
public:
    explicit StreamedList(bool json) : m_json(json) {
        if (m_json) WriteOut("[");
    }
    void add(const QueryOutcome& o) {
        if (m_json) {
            // The element as an array of one writes it, indented one level.
            QByteArray one =
                JsonValue::Array()
                    .append(QueryDocument(o.target.domain, o.complete, o.metrics, o.states))
                    .toJson();
            one = one.mid(2, one.size() - 5);  // drop "[\n" and "\n]\n"
            WriteOut((m_count == 0 ? QByteArray("\n") : QByteArray(",\n")) + one);
        } else {
            const QString block = QueryText(o.target.domain, o.complete, o.metrics, o.states);
            WriteOut((m_count == 0 ? QByteArray() : QByteArray("\n\n")) + block.toUtf8());
        }
        ++m_count;
    }
    void finish() {
        if (m_json)
            WriteOut(m_count == 0 ? QByteArray("]\n") : QByteArray("\n]\n"));
        else if (m_count > 0)
            WriteOut("\n");
    }

private:
    const bool m_json;
    int m_count = 0;
};

int RunBatchCommand(Invocation& inv) {
    if (!inv.arguments.isEmpty())
        return UsageError(QString::fromUtf8(kUsage), Message("batch takes no arguments"));

    // A run over nothing is a mistake (a timer pointed at another data directory, a list
    // never saved), not a success: it says so and fails.
    const FileValue<QString> saved = ReadDomainListFile(inv.dataDir);
    if (!saved) {
        PrintError(Message("orvex-cli: %1").arg(saved.error().localMessage()));
        if (inv.json()) PrintJson(QJsonArray());
        return kFileError;
    }
    const QStringList entries = SplitDomainList(*saved);
    if (std::all_of(entries.begin(), entries.end(), [](const QString& e) { return e.isEmpty(); })) {
        PrintError(
            Message("orvex-cli: the saved domain list is empty (%1): nothing to query; "
                    "save domains in the window's domain list or with orvex-cli domains save FILE")
                .arg(QDir::toNativeSeparators(ConfigPath(inv.dataDir))));
        if (inv.json()) PrintJson(QJsonArray());
        return kFileError;
    }

    StreamedList list(inv.json());
    // The entries whose queries learned nothing so far (a retry may still learn).
    std::set<int> nothingLearned;
    int finished = 0;
    // What the alerts judge: each finished domain's states, the retry round's where it learned
    // more.
    std::vector<RunDomain> alertDomains;
    std::map<int, std::size_t> alertIndex;
    const auto keepForAlerts = [&](const QueryOutcome& outcome) {
        if (!outcome.complete) return;
        RunDomain d;
        d.domain = outcome.target.domain;
        for (std::size_t i = 0; i < kSlotCount; ++i) d.states[i] = outcome.states[i].state;
        const auto at = alertIndex.find(outcome.target.entry);
        if (at == alertIndex.end()) {
            alertIndex.emplace(outcome.target.entry, alertDomains.size());
            alertDomains.push_back(d);
            return;
        }
        // A retry asks only what a refusal or an outage cost: take what it read.
        RunDomain& earlier = alertDomains[at->second];
        for (std::size_t i = 0; i < kSlotCount; ++i)
            if (d.states[i] == ProbeState::Ok || d.states[i] == ProbeState::NotFound)
                earlier.states[i] = d.states[i];
    };
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    bool progressShown = false;
    QElapsedTimer clock;
    clock.start();

    CycleRunHooks hooks;
    // One document per entry of the list, in list order: an empty entry is passed over
    // (nothing asked, every slot pending) and the run goes on, as it does after a query
    // that learned nothing. The retry round's queries are saved and told on stderr;
    // the documents keep the first answers.
    hooks.outcome = [&](const QueryOutcome& outcome) {
        if (progressShown) std::fputs("\r\033[K", stderr);
        const int entry = outcome.target.entry;
        keepForAlerts(outcome);
        if (outcome.target.retry) {
            const bool learned = AnySlotAnswered(outcome.states);
            if (learned) nothingLearned.erase(entry);
            PrintError(
                Message("orvex-cli: retry: %1: asked again the slots a refusal or an outage cost")
                    .arg(QuotedInput(outcome.target.domain)));
            WarnTroubles(outcome.target.domain, outcome.states);
            return;
        }
        ++finished;
        if (outcome.complete) {
            WarnTroubles(outcome.target.domain, outcome.states);
            if (!AnySlotAnswered(outcome.states)) nothingLearned.insert(entry);
        }
        list.add(outcome);
    };
    if (terminal) {
        hooks.tick = [&](const QueryCycle& cycle) {
            const RunProgress p = CurrentRunProgress(cycle, inv.endpoints, clock.elapsed());
            if (!p.running) return;
            std::fputs((QStringLiteral("\r\033[K") + RunProgressText(p)).toUtf8().constData(),
                       stderr);
            std::fflush(stderr);
            progressShown = true;
        };
    }

    const CycleRun run = RunQueryCycle(
        inv, inv.has("--save"),
        [](QueryCycle& cycle) {
            cycle.switchBatchMode(true);
            cycle.start();
        },
        hooks);
    if (progressShown) std::fputs("\r\033[K", stderr);
    list.finish();

    int code = ReportSaves(inv, run);
    // The alerts come after every save of the run; whatever becomes of them, the saves stand.
    if (inv.has("--save") && run.stoppedBySignal == 0) {
        const int alerts = SendRunAlerts(inv, run, alertDomains);
        if (code == kOk) code = alerts;
    }
    if (code == kOk && !nothingLearned.empty()) code = kNothingLearned;
    // main() then writes the saves that wait and ends by the signal.
    if (run.stoppedBySignal != 0)
        PrintError(Message("orvex-cli: batch stopped by %1 after %2 domains")
                       .arg(StopSignalName(run.stoppedBySignal))
                       .arg(finished));
    return code;
}

const CliCommand kBatch({
    "batch",
    kUsage,
    {QStringLiteral("--save")},
    {},
    RunBatchCommand,
});

}  // namespace
}  // namespace orvex::cli
