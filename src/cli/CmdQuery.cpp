// orvex-cli query [--save] [--report] [--json] DOMAIN

#include "cli/Cli.h"
#include "cli/QueryDocument.h"
#include "core/base/DateText.h"
#include "core/windows/ReportText.h"

#include <QJsonObject>

namespace orvex::cli {
namespace {

int RunQueryCommand(Invocation& inv) {
    const QString usage = QStringLiteral("query [--save] [--report] [--json] DOMAIN");
    if (inv.arguments.size() != 1) return UsageError(usage, QStringLiteral("query takes one DOMAIN"));
    const QString domain = inv.arguments.front();

    const AddressQuery result = RunAddressQuery(domain, inv.endpoints);
    int code = kOk;
    if (inv.has("--save")) {
        if (!result.completed)
            PrintError(QStringLiteral("orvex-cli: nothing saved: the query of this address does not complete"));
        else if (!SaveQueryHistory(inv.dataDir, domain, result.metrics))
            code = kFileError;
    }

    if (inv.has("--report")) {
        // The report window opens only after a completed query.
        if (!result.completed) {
            PrintError(QStringLiteral("你尚未查询域名"));
            if (inv.json()) PrintJson(QJsonObject{{QStringLiteral("report"), QJsonValue()}});
            return code;
        }
        const QString report = BuildReportText(domain, result.metrics, Now());
        if (inv.json())
            PrintJson(QJsonObject{{QStringLiteral("report"), report}});
        else
            PrintText(report);
        return code;
    }

    if (inv.json())
        PrintJson(QueryJson(domain, result.metrics));
    else
        PrintText(QueryText(domain, result.metrics));
    return code;
}

const CliCommand kQuery({
    "query",
    "query [--save] [--report] [--json] DOMAIN",
    {QStringLiteral("--save"), QStringLiteral("--report")},
    {},
    RunQueryCommand,
});

}  // namespace
}  // namespace orvex::cli
