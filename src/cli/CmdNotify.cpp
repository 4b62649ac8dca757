// orvex-cli notify test: one test message to every channel of notify.ini, and what each
// answered.

#include "cli/Cli.h"
#include "cli/JsonText.h"
#include "core/base/DateText.h"
#include "core/base/MessageLanguage.h"
#include "core/notify/Alerts.h"
#include "core/notify/Channels.h"
#include "core/notify/NotifyIni.h"

namespace orvex::cli {
namespace {

constexpr const char* kUsage = "notify test";

int RunNotify(Invocation& inv) {
    if (inv.arguments != QStringList{QStringLiteral("test")})
        return UsageError(QString::fromUtf8(kUsage));
    const NotifyIni ini = ReadNotifyIni(inv.dataDir);
    for (const QString& problem : ini.problems) PrintError(Message("orvex-cli: %1").arg(problem));
    if (!ini.present)
        PrintError(Message("orvex-cli: no %1: no channel to test").arg(NotifyIniPath(inv.dataDir)));
    else if (ini.channels.empty())
        PrintError(Message("orvex-cli: notify.ini names no channel that can send"));

    ChannelMessage message;
    message.text =
        QStringLiteral("Orvex站长工具箱：这是一条测试消息（%1），收到即说明提醒可以送达。")
            .arg(Now().toString(QStringLiteral("yyyy-M-d H:mm:ss")));
    message.subject = QStringLiteral("Orvex站长工具箱：测试消息");
    message.webhookBody = WebhookBody(message.text, {});
    const std::vector<ChannelAnswer> answers = SendToChannels(ini.channels, message);

    int code = kOk;
    JsonValue array = JsonValue::Array();
    for (const ChannelAnswer& a : answers) {
        if (!a.ok) code = kAlertFailed;
        if (inv.json()) {
            JsonValue o = JsonValue::Object();
            o.insert(QStringLiteral("channel"), JsonValue(a.channel));
            o.insert(QStringLiteral("ok"), JsonValue(a.ok));
            o.insert(QStringLiteral("answer"), JsonValue(a.answer));
            array.append(std::move(o));
        } else {
            // The channel's state in the words of the document (ok, failed), for scripts.
            PrintText(QStringLiteral("%1: %2 (%3)")
                          .arg(a.channel, a.ok ? QStringLiteral("ok") : QStringLiteral("failed"),
                               a.answer));
        }
        if (!a.ok)
            PrintError(
                Message("orvex-cli: %1 did not take the message: %2").arg(a.channel, a.answer));
    }
    if (inv.json()) PrintJson(array);
    return code;
}

const CliCommand kNotify({"notify", kUsage, {}, {}, RunNotify});

}  // namespace
}  // namespace orvex::cli
