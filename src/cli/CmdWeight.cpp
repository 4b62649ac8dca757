// orvex-cli weight DOMAIN: "查 询" of the Baidu weight window with the domain box =
// DOMAIN on a freshly loaded window (the weight "0", the summary lines empty, the
// keyword count "10").

#include <QJsonArray>
#include <QJsonObject>
#include <future>

#include "cli/Cli.h"
#include "cli/CycleRun.h"
#include "core/base/MessageLanguage.h"
#include "core/weight/WeightQuery.h"

namespace orvex::cli {
namespace {

constexpr const char* kUsage = "weight [--json] DOMAIN";

// The summary in the order of the document.
constexpr WeightLabel kShown[] = {WeightLabel::Weight,       WeightLabel::KeywordCount,
                                  WeightLabel::CountLine,    WeightLabel::TrafficLine,
                                  WeightLabel::SnapshotLine, WeightLabel::IndexedLine};

int RunWeight(Invocation& inv) {
    if (inv.arguments.size() != 1)
        return UsageError(QString::fromUtf8(kUsage), Message("weight takes one domain"));

    // The sink runs on the query's thread, one call after the other; the main thread
    // reads the results only after done().
    WeightSummaryState summary = WeightSummaryState::Initial();
    KeywordTable table;
    WeightSink sink;
    sink.summaryText = [&summary](WeightLabel l, const QString& v) { summary[l] = v; };
    sink.keywordListSetUp = [&table](int rows) { table.setUp(rows); };
    sink.keywordCell = [&table](int row, int column, const QString& v) {
        table.write(row, column, v);
    };
    SlotStatus page;  // the last report is the page's state
    sink.pageRead = [&page](WeightPage, const SlotStatus& status) { page = status; };
    std::promise<void> finished;
    StartWeightQuery(WeightStep::FillWeightSummary, inv.arguments[0], summary, 0, inv.endpoints,
                     std::move(sink), [&finished] { finished.set_value(); });
    finished.get_future().get();

    const bool read = page.state == ProbeState::Ok || page.state == ProbeState::NotFound;
    // The load texts and the placeholder rows of a page that could not be read are not
    // figures: say so.
    if (!read)
        PrintError(
            Message("orvex-cli: warning: %1: %2 (weight)").arg(inv.arguments[0], page.reason));
    if (inv.json()) {
        QJsonObject doc;
        for (WeightLabel l : kShown) doc.insert(WeightKey(l), summary[l]);
        doc.insert(QStringLiteral("state"), ProbeStateName(page.state));
        doc.insert(QStringLiteral("reason"), page.reason);
        QJsonArray rows;
        for (const auto& row : table.rows) {
            QJsonArray cells;
            for (const QString& cell : row) cells.append(cell);
            rows.append(cells);
        }
        doc.insert(QStringLiteral("rows"), rows);
        PrintJson(doc);
    } else {
        for (WeightLabel l : kShown) PrintText(WeightName(l) + QStringLiteral(": ") + summary[l]);
        if (page.state != ProbeState::Ok)
            PrintText(QStringLiteral("[") + ProbeStateName(page.state) + QStringLiteral("] ") +
                      page.reason);
        // The keyword list as the window shows it, its headers first.
        if (!table.rows.empty()) {
            QStringList headers;
            for (const QString& h : KeywordHeadersAfterSetUp()) headers.append(h.trimmed());
            PrintText(headers.join(QLatin1Char('\t')));
        }
        for (const auto& row : table.rows) {
            QStringList cells(row.begin(), row.end());
            PrintText(cells.join(QLatin1Char('\t')));
        }
    }
    return read ? kOk : kNothingLearned;
}

const CliCommand registration({"weight", kUsage, {}, {}, RunWeight});

}  // namespace
}  // namespace orvex::cli
