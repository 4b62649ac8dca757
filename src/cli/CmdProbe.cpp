// orvex-cli probe PREFIX START END DOMAIN: one count probe with an empty suffix.

#include <QJsonObject>

#include "cli/Cli.h"
#include "core/base/MessageLanguage.h"
#include "core/fetch/ProbeCount.h"

namespace orvex::cli {
namespace {

constexpr const char* kUsage = "probe [--] PREFIX START END DOMAIN";

int RunProbe(Invocation& inv) {
    if (inv.arguments.size() != 4)
        return UsageError(QString::fromUtf8(kUsage),
                          Message("probe takes four arguments (any of them may be empty)"));
    const QStringList& a = inv.arguments;
    const QString value = ProbeCount(a[0], a[1], a[2], QString(), a[3]);
    if (inv.json())
        PrintJson(QJsonObject{{QStringLiteral("value"), value}});
    else
        PrintText(value);
    return kOk;
}

const CliCommand registration({"probe", kUsage, {}, {}, RunProbe});

}  // namespace
}  // namespace orvex::cli
