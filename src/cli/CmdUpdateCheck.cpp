// orvex-cli update-check: the start-up update check, its question answered with Cancel.

#include <QJsonObject>

#include "cli/Cli.h"
#include "core/base/MessageLanguage.h"
#include "core/update/UpdateCheck.h"

namespace orvex::cli {
namespace {

constexpr const char* kUsage = "update-check";

int RunUpdateCheckCommand(Invocation& inv) {
    if (!inv.arguments.isEmpty())
        return UsageError(QString::fromUtf8(kUsage), Message("update-check takes no arguments"));
    const UpdateOffer offer = FetchUpdateOffer(inv.endpoints);
    // A failed check is shown nowhere in the window; here it is a line on stderr.
    if (offer.state == UpdateState::Failed)
        PrintError(Message("orvex-cli: update-check: %1").arg(offer.reason));
    if (inv.json()) {
        PrintJson(QJsonObject{{QStringLiteral("offer"), offer.offer},
                              {QStringLiteral("version"), offer.version},
                              {QStringLiteral("state"), UpdateStateName(offer.state)}});
    } else if (offer.offer) {
        PrintText(UpdateQuestionText(offer.version));
    } else if (offer.state == UpdateState::Failed) {
        PrintText(Message("未取得最新版本信息"));
    } else {
        PrintText(Message("当前已是最新版本%1").arg(offer.version));
    }
    return kOk;
}

const CliCommand registration({"update-check", kUsage, {}, {}, RunUpdateCheckCommand});

}  // namespace
}  // namespace orvex::cli
