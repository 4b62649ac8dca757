// orvex-cli query [--save] [--report] [--json] DOMAIN: the address text DOMAIN typed into
// the address box of a freshly started program and the query button pressed.

#include "cli/Cli.h"
#include "cli/CycleRun.h"
#include "cli/QueryDocument.h"
#include "core/app/QueryCycleSummary.h"
#include "core/base/AddressText.h"
#include "core/base/DateText.h"
#include "core/base/MessageLanguage.h"
#include "core/report/ReportText.h"

namespace orvex::cli {
namespace {

constexpr const char* kUsage = "query [--save] [--report] [--json] DOMAIN";

int RunQueryCommand(Invocation& inv) {
    if (inv.arguments.size() != 1)
        return UsageError(QString::fromUtf8(kUsage), Message("query takes one DOMAIN"));
    const QString address = inv.arguments.front();
    // Text that cannot be a domain asks nothing and saves nothing.
    if (!IsQueryableAddress(address))
        return UsageError(QString::fromUtf8(kUsage), AddressRefusalMessage());

    const CycleRun run = RunQueryCycle(inv, inv.has("--save"), [&address](QueryCycle& cycle) {
        cycle.setAddressText(address);
        cycle.start();
    });
    // A query that completes is the run's only outcome; otherwise (the prompt text, the
    // empty address) nothing was asked and the slots show what they showed at start.
    const QueryOutcome* done = run.outcomes.empty() ? nullptr : &run.outcomes.front();
    const QString domain = done ? done->target.domain : address;
    const SiteMetrics& metrics = done ? done->metrics : run.shown;
    const SlotStates& states = done ? done->states : run.shownStates;

    // A web address was asked for as its host: say so, beside the figures.
    if (done && !done->target.pastedAddress.isEmpty())
        PrintError(Message("orvex-cli: %1 is a web address: queried its host %2")
                       .arg(done->target.pastedAddress, domain));
    WarnTroubles(domain, states);
    int code = kOk;
    if (inv.has("--save")) {
        if (!done)
            PrintError(
                Message("orvex-cli: nothing saved: the query of this address does not complete"));
        code = ReportSaves(inv, run);
    }
    // A query that ran to its end and learned nothing: an outage, not data. (The prompt
    // text and the empty address run no query.) A file that could not be written says more.
    if (code == kOk && done && !AnySlotAnswered(states)) code = kNothingLearned;

    // The report window opens only after a completed query.
    std::optional<QString> report;
    if (inv.has("--report")) {
        if (done)
            report = BuildReportText(domain, metrics, Now());
        else
            PrintError(Message("你尚未查询域名"));
    }

    if (inv.json()) {
        JsonValue doc = QueryDocument(domain, done != nullptr, metrics, states);
        if (inv.has("--report"))
            doc.insert(QStringLiteral("report"), report ? JsonValue(*report) : JsonValue());
        PrintJson(doc);
    } else if (inv.has("--report")) {
        if (report) PrintText(*report);
    } else {
        PrintText(QueryText(domain, done != nullptr, metrics, states));
    }
    return code;
}

const CliCommand kQuery({
    "query",
    kUsage,
    {QStringLiteral("--save"), QStringLiteral("--report")},
    {},
    RunQueryCommand,
});

}  // namespace
}  // namespace orvex::cli
