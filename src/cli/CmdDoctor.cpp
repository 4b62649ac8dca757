// orvex-cli doctor [--json] DOMAIN: every probe of the overview once against the real
// pages, with what a user needs to mend a row of probes.ini.
//
// For the two Baidu rows, whose fallback pair is tried when the first pair finds no
// value, the row shows the pair whose value the slot shows: the fallback's when it was
// tried (the readable table marks those rows).

#include "cli/Cli.h"
#include "cli/JsonText.h"
#include "cli/TextTable.h"
#include "core/probes/ProbeDoctor.h"

namespace orvex::cli {
namespace {

constexpr const char* kUsage = "doctor [--json] DOMAIN";

bool HasControlCharacters(const QString& text) {
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return true;
    return false;
}

JsonValue Number(qint64 n) { return JsonValue::Number(QString::number(n)); }

JsonValue DiagnosisDocument(const ProbeDiagnosis& d) {
    const ProbeReading& r = d.reading;
    const ProbeOutcome& shown = r.shown();
    JsonValue item = JsonValue::Object();
    item.insert(QStringLiteral("slot"), SlotKey(d.row.slot));
    item.insert(QStringLiteral("url"), r.page.url);
    item.insert(QStringLiteral("http_status"),
                r.page.fetch.httpStatus > 0 ? Number(r.page.fetch.httpStatus) : JsonValue());
    item.insert(QStringLiteral("bytes"), Number(r.page.fetch.bytes));
    item.insert(QStringLiteral("charset"),
                r.page.declaredCharset ? JsonValue(*r.page.declaredCharset) : JsonValue());
    item.insert(QStringLiteral("start_found"), shown.startFound);
    item.insert(QStringLiteral("end_found"), shown.endFound);
    item.insert(QStringLiteral("state"), ProbeStateName(shown.status.state));
    item.insert(QStringLiteral("reason"), shown.status.reason);
    item.insert(QStringLiteral("value"), shown.value);
    return item;
}

QString YesNo(bool found) { return found ? QStringLiteral("yes") : QStringLiteral("no"); }

QString DoctorText(const std::vector<ProbeDiagnosis>& all) {
    TextTable table({QStringLiteral("slot"), QStringLiteral("state"), QStringLiteral("http"),
                     QStringLiteral("bytes"), QStringLiteral("charset"), QStringLiteral("start"),
                     QStringLiteral("end"), QStringLiteral("value"), QStringLiteral("url")});
    QStringList reasons;
    bool anyFallback = false;
    for (const ProbeDiagnosis& d : all) {
        const ProbeReading& r = d.reading;
        const ProbeOutcome& shown = r.shown();
        anyFallback = anyFallback || r.fallback.has_value();
        const std::optional<QString>& charset = r.page.declaredCharset;
        table.add({SlotKey(d.row.slot) + (r.fallback ? QStringLiteral("*") : QString()),
                   ProbeStateName(shown.status.state),
                   r.page.fetch.httpStatus > 0 ? QString::number(r.page.fetch.httpStatus)
                                               : QStringLiteral("-"),
                   QString::number(r.page.fetch.bytes),
                   !charset             ? QStringLiteral("-")
                   : charset->isEmpty() ? QStringLiteral("\"\"")
                                        : CellText(*charset, 16),
                   YesNo(shown.startFound), YesNo(shown.endFound), CellText(shown.value, 24),
                   r.page.url});
        if (shown.status.state != ProbeState::Ok)
            reasons.append(SlotKey(d.row.slot) + QStringLiteral(": ") + shown.status.reason);
    }
    QString text = table.text();
    if (anyFallback)
        text += QStringLiteral(
            "\n* "
            "第一对标记没有取得数值，这一行显示的是备用标记（fallback_start、fallback_end）的结果");
    if (!reasons.isEmpty()) text += QStringLiteral("\n\n") + reasons.join(u'\n');
    return text;
}

int RunDoctor(Invocation& inv) {
    const QString usage = QString::fromUtf8(kUsage);
    if (inv.arguments.size() != 1)
        return UsageError(usage, QStringLiteral("doctor takes one DOMAIN"));
    const QString domain = inv.arguments.front();
    if (HasControlCharacters(domain))
        return UsageError(usage, QStringLiteral("the domain holds control characters"));

    ProbeContext context;
    context.domain = domain;
    context.endpoints = inv.endpoints;
    const std::vector<ProbeDiagnosis> all = DiagnoseProbes(context);
    if (inv.json()) {
        JsonValue list = JsonValue::Array();
        for (const ProbeDiagnosis& d : all) list.append(DiagnosisDocument(d));
        PrintJson(list);
    } else {
        PrintText(DoctorText(all));
    }
    return kOk;
}

const CliCommand registration({"doctor", kUsage, {}, {}, RunDoctor});

}  // namespace
}  // namespace orvex::cli
