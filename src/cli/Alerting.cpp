#include "cli/Alerting.h"

#include <map>

#include "core/base/DateText.h"
#include "core/base/MessageLanguage.h"
#include "core/history/HistorySummary.h"
#include "core/notify/Alerts.h"
#include "core/notify/Channels.h"
#include "core/notify/NotifyIni.h"

namespace orvex::cli {

int SendRunAlerts(const Invocation& inv, const CycleRun& run, std::vector<RunDomain> domains) {
    const NotifyIni ini = ReadNotifyIni(inv.dataDir);
    for (const QString& problem : ini.problems) PrintError(Message("orvex-cli: %1").arg(problem));
    if (ini.channels.empty()) return kOk;

    std::map<QString, bool> saved;
    for (const SaveOutcome& s : run.saves)
        saved[s.domain] = saved[s.domain] || s.kind == SaveOutcome::Kind::Saved;
    for (RunDomain& d : domains) d.saved = saved[d.domain];
    bool anySaved = false;
    for (const RunDomain& d : domains) anySaved = anySaved || d.saved;
    if (!anySaved) return kOk;  // engines only failed: nothing to judge, nothing to count

    const FileValue<std::vector<DomainSummary>> summaries = ReadHistorySummary(inv.dataDir);
    if (!summaries) {
        PrintError(
            Message("orvex-cli: alerts not judged: %1").arg(summaries.error().localMessage()));
        return kFileError;
    }
    const QString today = ShortDate(Now().date());
    std::vector<Alert> fresh;
    const FileResult marked = UpdateAlertState(inv.dataDir, [&](AlertState& state) {
        fresh =
            TakeNewAlerts(EvaluateRun(domains, *summaries, ini.rules, today, state), today, state);
    });
    if (!marked) {
        PrintError(Message("orvex-cli: alerts not sent: %1").arg(marked.error().localMessage()));
        return kFileError;
    }
    if (fresh.empty()) return kOk;

    ChannelMessage message;
    message.text = DigestText(fresh, today);
    message.subject = message.text.section(u'\n', 0, 0);
    message.webhookBody = WebhookBody(message.text, fresh);
    int code = kOk;
    bool anyTook = false;
    for (const ChannelAnswer& a : SendToChannels(ini.channels, message)) {
        if (a.ok) {
            anyTook = true;
            continue;
        }
        PrintError(Message("orvex-cli: alert not delivered to %1: %2").arg(a.channel, a.answer));
        code = kAlertFailed;
    }
    // No channel took it: the next run tells the same again.
    if (!anyTook) {
        const FileResult unmarked =
            UpdateAlertState(inv.dataDir, [&](AlertState& state) { ForgetAlerts(fresh, state); });
        if (!unmarked) PrintError(Message("orvex-cli: %1").arg(unmarked.error().localMessage()));
    }
    return code;
}

}  // namespace orvex::cli
