// orvex-cli doctor [--json] [--propose] DOMAIN: every probe of the overview once against
// the real pages, with what a user needs to mend a row of probes.ini: the character set
// the page was read in, the rule that read the figure, the visible text around it. With
// --propose, every slot that is not ok gets the numbers of its page that stand next to
// the words that count results, best first, each with the pattern line that reads it.
//
// For the two Baidu rows, whose fallback pair is tried when the first pair finds no
// value, the row shows the pair whose value the slot shows: the fallback's when it was
// tried (the readable table marks those rows).

#include "cli/Cli.h"
#include "cli/JsonText.h"
#include "cli/TextTable.h"
#include "core/base/MessageLanguage.h"
#include "core/probes/ProbeDoctor.h"

namespace orvex::cli {
namespace {

constexpr const char* kUsage = "doctor [--json] [--propose] DOMAIN";

bool HasControlCharacters(const QString& text) {
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return true;
    return false;
}

JsonValue Number(qint64 n) { return JsonValue::Number(QString::number(n)); }

JsonValue DigitsNumber(const QString& digits) {
    return digits.isEmpty() ? JsonValue() : JsonValue::Number(digits);
}

JsonValue DiagnosisDocument(const ProbeDiagnosis& d, bool propose) {
    const ProbeReading& r = d.reading;
    const ProbeOutcome& shown = r.shown();
    JsonValue item = JsonValue::Object();
    item.insert(QStringLiteral("slot"), SlotKey(d.row.slot));
    item.insert(QStringLiteral("url"), r.page.url);
    item.insert(QStringLiteral("http_status"),
                r.page.fetch.httpStatus > 0 ? Number(r.page.fetch.httpStatus) : JsonValue());
    item.insert(QStringLiteral("bytes"), Number(r.page.fetch.bytes));
    item.insert(QStringLiteral("charset"),
                r.page.charset.isEmpty() ? JsonValue() : JsonValue(r.page.charset));
    item.insert(QStringLiteral("start_found"), shown.startFound);
    item.insert(QStringLiteral("end_found"), shown.endFound);
    item.insert(QStringLiteral("state"), ProbeStateName(r.status.state));
    item.insert(QStringLiteral("reason"), r.status.reason);
    item.insert(QStringLiteral("value"), r.value);
    item.insert(QStringLiteral("number"), DigitsNumber(r.digits));
    item.insert(QStringLiteral("rule"), r.rule.isEmpty() ? JsonValue() : JsonValue(r.rule));
    item.insert(QStringLiteral("context"),
                r.context.isEmpty() ? JsonValue() : JsonValue(r.context));
    if (propose && r.status.state != ProbeState::Ok) {
        JsonValue list = JsonValue::Array();
        for (const PatternProposal& p : r.proposals) {
            JsonValue one = JsonValue::Object();
            one.insert(QStringLiteral("pattern"), p.pattern);
            one.insert(QStringLiteral("value"), p.printed);
            one.insert(QStringLiteral("number"), DigitsNumber(p.digits));
            one.insert(QStringLiteral("context"), p.context);
            list.append(std::move(one));
        }
        item.insert(QStringLiteral("proposals"), std::move(list));
    }
    return item;
}

QString YesNo(bool found) { return found ? QStringLiteral("yes") : QStringLiteral("no"); }

QString DoctorText(const std::vector<ProbeDiagnosis>& all, bool propose) {
    TextTable table({QStringLiteral("slot"), QStringLiteral("state"), QStringLiteral("http"),
                     QStringLiteral("bytes"), QStringLiteral("charset"), QStringLiteral("rule"),
                     QStringLiteral("start"), QStringLiteral("end"), QStringLiteral("value"),
                     QStringLiteral("url")});
    QStringList reasons;
    bool anyFallback = false;
    for (const ProbeDiagnosis& d : all) {
        const ProbeReading& r = d.reading;
        const ProbeOutcome& shown = r.shown();
        anyFallback = anyFallback || r.fallback.has_value();
        table.add({SlotKey(d.row.slot) + (r.fallback ? QStringLiteral("*") : QString()),
                   ProbeStateName(r.status.state),
                   r.page.fetch.httpStatus > 0 ? QString::number(r.page.fetch.httpStatus)
                                               : QStringLiteral("-"),
                   QString::number(r.page.fetch.bytes),
                   r.page.charset.isEmpty() ? QStringLiteral("-") : CellText(r.page.charset, 16),
                   r.rule.isEmpty() ? QStringLiteral("-") : r.rule, YesNo(shown.startFound),
                   YesNo(shown.endFound), CellText(r.value, 24), r.page.url});
        if (r.status.state == ProbeState::Ok) continue;
        QString why = SlotKey(d.row.slot) + QStringLiteral(": ") + r.status.reason;
        if (!r.context.isEmpty())
            why += QStringLiteral("\n    ") + Message("页面上: %1").arg(r.context);
        if (propose) {
            if (r.proposals.empty() && r.status.state == ProbeState::NotFound)
                why += QStringLiteral("\n    ") + Message("没有找到可以建议的数值");
            for (const PatternProposal& p : r.proposals)
                why += QStringLiteral("\n    pattern = ") + p.pattern + QStringLiteral("    ") +
                       Message("(读出 %1：%2)").arg(p.printed, p.context);
        }
        reasons.append(why);
    }
    QString text = table.text();
    if (anyFallback)
        text += QStringLiteral("\n* ") + Message(
                                             "第一对标记没有取得数值，这一行显示的是备用标记（fallb"
                                             "ack_start、fallback_end）的结果");
    if (!reasons.isEmpty()) text += QStringLiteral("\n\n") + reasons.join(u'\n');
    if (propose && !reasons.isEmpty())
        text += QStringLiteral("\n\n") +
                Message(
                    "把某一项的第一行 pattern = … 写进 probes.ini 中这一项的节（如 "
                    "[bing_indexed]），再运行 doctor 查看。");
    return text;
}

int RunDoctor(Invocation& inv) {
    const QString usage = QString::fromUtf8(kUsage);
    if (inv.arguments.size() != 1) return UsageError(usage, Message("doctor takes one DOMAIN"));
    const QString domain = inv.arguments.front();
    if (HasControlCharacters(domain))
        return UsageError(usage, Message("the domain holds control characters"));

    const bool propose = inv.has("--propose");
    ProbeContext context;
    context.domain = domain;
    context.endpoints = inv.endpoints;
    context.propose = propose;
    const std::vector<ProbeDiagnosis> all = DiagnoseProbes(context);
    if (inv.json()) {
        JsonValue list = JsonValue::Array();
        for (const ProbeDiagnosis& d : all) list.append(DiagnosisDocument(d, propose));
        PrintJson(list);
    } else {
        PrintText(DoctorText(all, propose));
    }
    return kOk;
}

const CliCommand registration({"doctor", kUsage, {QStringLiteral("--propose")}, {}, RunDoctor});

}  // namespace
}  // namespace orvex::cli
