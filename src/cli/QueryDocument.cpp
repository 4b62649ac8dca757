#include "cli/QueryDocument.h"

#include "cli/Cli.h"
#include "core/history/History.h"
#include "core/workers/CollectingSink.h"
#include "core/workers/QueryEngine.h"

#include <QDir>

namespace orvex::cli {
namespace {

// The address box's hint text: the query start only empties the box for it.
const QString kAddressPrompt = QStringLiteral("请输入需要查询的URL");

}  // namespace

AddressQuery RunAddressQuery(const QString& address, const Endpoints& endpoints) {
    auto sink = std::make_shared<CollectingSink>();
    if (address == kAddressPrompt) return {sink->metrics(), false};
    if (address.isEmpty())
        StartPageRankLookup(address, endpoints, sink->engineHandle());
    else
        StartOverviewQuery(address, endpoints, sink->engineHandle());
    // The engine lets go of the sink when both threads have ended; the next query of
    // a batch starts only then.
    sink->waitForRelease();
    return {sink->metrics(), !address.isEmpty() && sink->groupsDone() == 4};
}

QJsonObject QueryJson(const QString& address, const SiteMetrics& metrics) {
    QJsonObject doc;
    doc.insert(QStringLiteral("domain"), address);
    for (std::size_t i = 0; i < kSlotCount; ++i) doc.insert(SlotObjectName(Slot(i)), metrics[i]);
    return doc;
}

QString QueryText(const QString& address, const SiteMetrics& metrics) {
    QString text = QStringLiteral("domain: ") + address;
    for (std::size_t i = 0; i < kSlotCount; ++i)
        text += QLatin1Char('\n') + SlotObjectName(Slot(i)) + QStringLiteral(": ") + metrics[i];
    return text;
}

bool SaveQueryHistory(const QString& dataDir, const QString& address, const SiteMetrics& metrics) {
    if (SaveHistory(dataDir, address, metrics)) return true;
    PrintError(QStringLiteral("orvex-cli: could not save the result of \"%1\" to %2")
                   .arg(address, QDir::toNativeSeparators(HistoryPath(dataDir))));
    return false;
}

}  // namespace orvex::cli
