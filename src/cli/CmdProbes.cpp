// orvex-cli probes [--json]: the active probe table, built-in rows and those probes.ini
// amended, with the source of each row. The problems of probes.ini went to stderr at
// start.

#include "cli/Cli.h"
#include "cli/JsonText.h"
#include "cli/TextTable.h"
#include "core/base/MessageLanguage.h"
#include "core/probes/ProbeTable.h"

namespace orvex::cli {
namespace {

constexpr const char* kUsage = "probes [--json]";

// A marker as it would be written in probes.ini: in double quotes, so that blanks at
// its ends and the empty marker show.
QString Quoted(const QString& marker) { return u'"' + marker + u'"'; }

// The rows in SiteMetrics order, as the query document lists the slots.
std::vector<ProbeRow> RowsInSlotOrder() {
    const ProbeRows table = ActiveProbeTable();
    std::vector<ProbeRow> rows;
    for (std::size_t k = 0; k < kSlotCount; ++k)
        if (const ProbeRow* row = FindProbeRow(table, Slot(k))) rows.push_back(*row);
    return rows;
}

int RunProbes(Invocation& inv) {
    const RetiredSlots retired = ActiveRetiredSlots();
    if (!inv.arguments.isEmpty())
        return UsageError(QString::fromUtf8(kUsage), Message("probes takes no argument"));
    const std::vector<ProbeRow> rows = RowsInSlotOrder();
    if (inv.json()) {
        JsonValue list = JsonValue::Array();
        for (const ProbeRow& row : rows) {
            JsonValue item = JsonValue::Object();
            item.insert(QStringLiteral("slot"), SlotKey(row.slot));
            item.insert(QStringLiteral("endpoint"), QString::fromLatin1(EndpointKey(row.endpoint)));
            item.insert(QStringLiteral("path"), row.path);
            item.insert(QStringLiteral("start"), row.start);
            item.insert(QStringLiteral("end"), row.end);
            item.insert(QStringLiteral("fallback_start"), row.fallbackStart);
            item.insert(QStringLiteral("fallback_end"), row.fallbackEnd);
            item.insert(QStringLiteral("source"), ProbeSourceName(row.source));
            item.insert(QStringLiteral("retired"), retired[SlotIndex(row.slot)]);
            list.append(std::move(item));
        }
        PrintJson(list);
        return kOk;
    }
    TextTable table({QStringLiteral("slot"), QStringLiteral("name"), QStringLiteral("endpoint"),
                     QStringLiteral("path"), QStringLiteral("start"), QStringLiteral("end"),
                     QStringLiteral("fallback_start"), QStringLiteral("fallback_end"),
                     QStringLiteral("source"), QStringLiteral("retired")});
    for (const ProbeRow& row : rows) {
        const bool fallback = row.hasFallback();
        table.add(
            {SlotKey(row.slot), SlotLabel(row.slot), QString::fromLatin1(EndpointKey(row.endpoint)),
             row.path, Quoted(row.start), Quoted(row.end),
             fallback ? Quoted(row.fallbackStart) : QStringLiteral("-"),
             fallback ? Quoted(row.fallbackEnd) : QStringLiteral("-"), ProbeSourceName(row.source),
             retired[SlotIndex(row.slot)] ? QStringLiteral("true") : QStringLiteral("false")});
    }
    QString text = table.text();
    // The count patterns, tried in order before the markers.
    QStringList patterns;
    for (const ProbeRow& row : rows)
        for (qsizetype k = 0; k < row.patterns.size(); ++k)
            patterns.append(SlotKey(row.slot) + QStringLiteral(" pattern ") +
                            QString::number(k + 1) + QStringLiteral(": ") +
                            Quoted(row.patterns[k]));
    if (!patterns.isEmpty()) text += QStringLiteral("\n\n") + patterns.join(u'\n');
    PrintText(text);
    return kOk;
}

const CliCommand registration({"probes", kUsage, {}, {}, RunProbes});

}  // namespace
}  // namespace orvex::cli
