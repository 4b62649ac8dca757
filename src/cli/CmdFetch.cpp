// orvex-cli fetch --charset utf-8|gb2312 URL: one page fetch, the decoded body.

#include <QJsonObject>

#include "cli/Cli.h"
#include "core/base/MessageLanguage.h"
#include "core/fetch/Fetch.h"

namespace orvex::cli {
namespace {

constexpr const char* kUsage = "fetch --charset utf-8|gb2312 URL";

int RunFetch(Invocation& inv) {
    const QString usage = QString::fromUtf8(kUsage);
    if (inv.arguments.size() != 1) return UsageError(usage, Message("fetch takes one URL"));
    const QString charset = inv.values.value(QStringLiteral("--charset")).toLower();
    QString text;
    if (charset == QLatin1String("utf-8"))
        text = FetchUtf8(inv.arguments[0]);
    else if (charset == QLatin1String("gb2312"))
        text = FetchGb2312(inv.arguments[0]);
    else
        return UsageError(usage, Message("--charset must be utf-8 or gb2312"));

    if (inv.json())
        PrintJson(QJsonObject{{QStringLiteral("text"), text}});
    else
        PrintText(text);
    return kOk;
}

const CliCommand registration({"fetch", kUsage, {}, {QStringLiteral("--charset")}, RunFetch});

}  // namespace
}  // namespace orvex::cli
