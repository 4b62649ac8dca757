// orvex-cli batch [--save] [--json]

#include "cli/Cli.h"
#include "cli/QueryDocument.h"
#include "core/windows/DomainList.h"

#include <QJsonArray>

namespace orvex::cli {
namespace {

int RunBatchCommand(Invocation& inv) {
    if (!inv.arguments.isEmpty())
        return UsageError(QStringLiteral("batch [--save] [--json]"), QStringLiteral("batch takes no arguments"));

    int code = kOk;
    QJsonArray documents;
    QStringList blocks;
    // One query after the other, in list order. An entry whose query cannot complete
    // (an empty entry) still gets its document and the run goes on with the next one.
    for (const QString& domain : ReadDomainList(inv.dataDir)) {
        const AddressQuery result = RunAddressQuery(domain, inv.endpoints);
        if (inv.has("--save") && result.completed && !SaveQueryHistory(inv.dataDir, domain, result.metrics))
            code = kFileError;
        documents.append(QueryJson(domain, result.metrics));
        blocks.append(QueryText(domain, result.metrics));
    }

    if (inv.json())
        PrintJson(documents);
    else if (!blocks.isEmpty())
        PrintText(blocks.join(QStringLiteral("\n\n")));
    return code;
}

const CliCommand kBatch({
    "batch",
    "batch [--save] [--json]",
    {QStringLiteral("--save")},
    {},
    RunBatchCommand,
});

}  // namespace
}  // namespace orvex::cli
