// orvex-cli weight DOMAIN: "查 询" of the Baidu weight window with Text1 = DOMAIN on a
// freshly loaded window (Label2 "0", the summary lines empty, Text3 "10").

#include "cli/Cli.h"
#include "core/weight/WeightQuery.h"

#include <QJsonArray>
#include <QJsonObject>

#include <future>

namespace orvex::cli {
namespace {

constexpr const char* kUsage = "weight [--json] DOMAIN";

int RunWeight(Invocation& inv) {
    if (inv.arguments.size() != 1)
        return UsageError(QString::fromUtf8(kUsage), QStringLiteral("weight takes one domain"));

    // The sink runs on the query's thread, one call after the other; the main thread
    // reads the results only after done().
    WeightSummaryState summary = WeightSummaryState::Initial();
    KeywordTable table;
    WeightSink sink;
    sink.summaryText = [&summary](WeightControl c, const QString& v) { summary[c] = v; };
    sink.keywordListSetUp = [&table](int rows) { table.setUp(rows); };
    sink.keywordCell = [&table](int row, int column, const QString& v) { table.write(row, column, v); };
    std::promise<void> finished;
    StartWeightQuery(WeightStep::FillWeightSummary, inv.arguments[0], summary, 0, inv.endpoints,
                     std::move(sink), [&finished] { finished.set_value(); });
    finished.get_future().get();

    const WeightControl shown[] = {WeightControl::Label2, WeightControl::Label3, WeightControl::Label4,
                                   WeightControl::Label5, WeightControl::Label6, WeightControl::Text3};
    if (inv.json()) {
        QJsonObject doc;
        for (WeightControl c : shown) doc.insert(WeightControlName(c), summary[c]);
        QJsonArray rows;
        for (const auto& row : table.rows) {
            QJsonArray cells;
            for (const QString& cell : row) cells.append(cell);
            rows.append(cells);
        }
        doc.insert(QStringLiteral("rows"), rows);
        PrintJson(doc);
    } else {
        for (WeightControl c : shown) PrintText(WeightControlName(c) + QStringLiteral(": ") + summary[c]);
        for (const auto& row : table.rows) {
            QStringList cells(row.begin(), row.end());
            PrintText(cells.join(QLatin1Char('\t')));
        }
    }
    return kOk;
}

const CliCommand registration({"weight", kUsage, {}, {}, RunWeight});

}  // namespace
}  // namespace orvex::cli
