#include "cli/CmdHistorySummary.h"

#include <optional>

#include "cli/JsonText.h"
#include "cli/TextTable.h"
#include "core/base/MessageLanguage.h"
#include "core/history/HistorySummary.h"
#include "core/history/WholeExport.h"

namespace orvex::cli {
namespace {

constexpr const char* kSummaryUsage = "history summary [--falls PERCENT]";

const QString kChangeSuffix[] = {QStringLiteral("_change_1"), QStringLiteral("_change_7"),
                                 QStringLiteral("_change_30")};

JsonValue FigureJson(const std::optional<qint64>& value) {
    return value ? JsonValue::Number(*value) : JsonValue();
}

JsonValue ChangeJson(const std::optional<FigureChange>& c) {
    if (!c) return JsonValue();
    JsonValue o = JsonValue::Object();
    o.insert(QStringLiteral("from"), JsonValue::Number(c->from));
    o.insert(QStringLiteral("to"), JsonValue::Number(c->to));
    o.insert(QStringLiteral("percent"), c->percent ? JsonValue::Decimal(*c->percent) : JsonValue());
    return o;
}

JsonValue SummaryJson(const DomainSummary& s) {
    JsonValue o = JsonValue::Object();
    o.insert(QStringLiteral("domain"), JsonValue(s.domain));
    o.insert(QStringLiteral("date"), s.date.isEmpty() ? JsonValue() : JsonValue(s.date));
    JsonValue engines = JsonValue::Object();
    for (std::size_t e = 0; e < kEngineCount; ++e) {
        const EngineSummary& es = s.engines[e];
        JsonValue eo = JsonValue::Object();
        eo.insert(QStringLiteral("indexed"), FigureJson(es.indexed.latest));
        eo.insert(QStringLiteral("backlinks"), FigureJson(es.backlinks.latest));
        for (FigureKind kind : {FigureKind::Indexed, FigureKind::Backlinks}) {
            const FigureSummary& f = es.figure(kind);
            for (std::size_t k = 0; k < kLookBackDays.size(); ++k)
                eo.insert(FigureKindKey(kind) + kChangeSuffix[k], ChangeJson(f.change[k]));
        }
        engines.insert(EngineKey(e), std::move(eo));
    }
    o.insert(QStringLiteral("engines"), std::move(engines));
    return o;
}

// "-100 (-50.0%)", "+2 (+20.0%)", "+50" from zero; empty for none.
QString ChangeText(const std::optional<FigureChange>& c) {
    if (!c) return {};
    const qint64 d = c->to - c->from;
    QString text = (d > 0 ? QStringLiteral("+") : QString()) + QString::number(d);
    if (c->percent)
        text += QStringLiteral(" (%1%2%)")
                    .arg(*c->percent > 0 ? QStringLiteral("+") : QString(),
                         QString::number(*c->percent == 0 ? 0.0 : *c->percent, 'f', 1));
    return text;
}

QString FigureText(const std::optional<qint64>& v) {
    return v ? QString::number(*v) : QStringLiteral("-");
}

}  // namespace

QString FallsOption() { return QStringLiteral("--falls"); }

int RunHistorySummary(Invocation& inv) {
    const QString usage = QString::fromUtf8(kSummaryUsage);
    std::optional<double> falls;
    if (inv.values.contains(FallsOption())) {
        bool ok = false;
        const double p = inv.values.value(FallsOption()).toDouble(&ok);
        if (!ok || !(p > 0) || p > 100)
            return UsageError(usage, Message("--falls needs a per cent above 0, at most 100"));
        falls = p;
    }
    FileValue<std::vector<DomainSummary>> read = ReadHistorySummary(inv.dataDir);
    if (!read) {
        PrintError(Message("orvex-cli: %1").arg(read.error().localMessage()));
        return kFileError;
    }
    std::vector<DomainSummary> rows;
    for (DomainSummary& s : *read)
        if (!falls || FellBy(s, *falls)) rows.push_back(std::move(s));

    if (inv.json()) {
        JsonValue array = JsonValue::Array();
        for (const DomainSummary& s : rows) array.append(SummaryJson(s));
        PrintJson(array);
        return kOk;
    }
    // One row per domain and engine that has a figure.
    TextTable table({QStringLiteral("域名"), QStringLiteral("日期"), QStringLiteral("引擎"),
                     QStringLiteral("收录"), QStringLiteral("前一天"), QStringLiteral("7天"),
                     QStringLiteral("30天"), QStringLiteral("反链"), QStringLiteral("前一天"),
                     QStringLiteral("7天"), QStringLiteral("30天")});
    for (const DomainSummary& s : rows) {
        bool any = false;
        for (std::size_t e = 0; e < kEngineCount; ++e) {
            const EngineSummary& es = s.engines[e];
            if (!es.indexed.latest && !es.backlinks.latest) continue;
            QStringList cells{CellText(s.domain, 40), s.date, EngineName(e),
                              FigureText(es.indexed.latest)};
            for (const auto& c : es.indexed.change) cells.append(ChangeText(c));
            cells.append(FigureText(es.backlinks.latest));
            for (const auto& c : es.backlinks.change) cells.append(ChangeText(c));
            table.add(cells);
            any = true;
        }
        if (!any)
            table.add({CellText(s.domain, 40), s.date.isEmpty() ? QStringLiteral("-") : s.date});
    }
    PrintText(table.text());
    return kOk;
}

int RunHistoryExportAll(Invocation& inv, const QString& file) {
    const WholeExportResult written = WriteWholeHistoryWorkbook(file, inv.dataDir);
    if (!written.ok) {
        PrintError(Message("orvex-cli: cannot write %1: %2").arg(file, written.error));
        return kFileError;
    }
    if (inv.json()) {
        JsonValue o = JsonValue::Object();
        o.insert(QStringLiteral("file"), JsonValue(file));
        o.insert(QStringLiteral("domains"), JsonValue::Number(qint64(written.domains)));
        PrintJson(o);
    } else {
        PrintText(Message("%1: %2 domains").arg(file).arg(written.domains));
    }
    return kOk;
}

}  // namespace orvex::cli
