// orvex-cli batch [--save] [--json]: batch mode switched on in a freshly started program
// and the query button pressed; the run goes over the saved list as the window's does.

#include "cli/Alerting.h"
#include "cli/Cli.h"
#include "core/base/MessageLanguage.h"
#include "cli/CycleRun.h"
#include "cli/QueryDocument.h"
#include "core/app/QueryCycleSummary.h"
#include "core/domains/DomainList.h"

#include <QDir>
#include <QJsonArray>
#include <algorithm>

namespace orvex::cli {
namespace {

constexpr const char* kUsage = "batch [--save] [--json]";

int RunBatchCommand(Invocation& inv) {
    if (!inv.arguments.isEmpty())
        return UsageError(QString::fromUtf8(kUsage), Message("batch takes no arguments"));

    // A run over nothing is a mistake (a timer pointed at another data directory, a list
    // never saved), not a success: it says so and fails.
    const FileValue<QString> list = ReadDomainListFile(inv.dataDir);
    if (!list) {
        PrintError(QStringLiteral("orvex-cli: ") + list.error().message());
        if (inv.json()) PrintJson(QJsonArray());
        return kFileError;
    }
    const QStringList entries = SplitDomainList(*list);
    if (std::all_of(entries.begin(), entries.end(), [](const QString& e) { return e.isEmpty(); })) {
        PrintError(QStringLiteral("orvex-cli: the saved domain list is empty (%1): nothing to query; "
                                  "save domains in the window's domain list or with orvex-cli domains save FILE")
                       .arg(QDir::toNativeSeparators(ConfigPath(inv.dataDir))));
        if (inv.json()) PrintJson(QJsonArray());
        return kFileError;
    }

    const CycleRun run = RunQueryCycle(inv, inv.has("--save"), [](QueryCycle& cycle) {
        cycle.switchBatchMode(true);
        cycle.start();
    });

    // One document per entry of the list, in list order: an empty entry is passed
    // over (nothing asked, every slot pending) and the run goes on, as it does after a
    // query that learned nothing.
    JsonValue documents = JsonValue::Array();
    QStringList blocks;
    bool nothingLearned = false;
    for (const QueryOutcome& outcome : run.outcomes) {
        if (outcome.complete) {
            WarnTroubles(outcome.target.domain, outcome.states);
            if (!AnySlotAnswered(outcome.states)) nothingLearned = true;
        }
        documents.append(QueryDocument(outcome.target.domain, outcome.complete, outcome.metrics, outcome.states));
        blocks.append(QueryText(outcome.target.domain, outcome.complete, outcome.metrics, outcome.states));
    }
    int code = ReportSaves(inv, run);
    // The alerts come after every save of the run; whatever becomes of them, the saves stand.
    if (inv.has("--save")) {
        const int alerts = SendRunAlerts(inv, run);
        if (code == kOk) code = alerts;
    }
    if (code == kOk && nothingLearned) code = kNothingLearned;
    if (inv.json())
        PrintJson(documents);
    else if (!blocks.isEmpty())
        PrintText(blocks.join(QStringLiteral("\n\n")));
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
