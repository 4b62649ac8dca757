#include "cli/CycleRun.h"

#include "core/history/History.h"

#include <QDir>
#include <QEventLoop>

namespace orvex::cli {
namespace {

class CollectingObserver final : public QueryCycleObserver {
public:
    explicit CollectingObserver(QEventLoop& loop) : m_loop(loop) {}

    void queryCompleted(const QueryOutcome& outcome) override { run.outcomes.push_back(outcome); }
    void entrySkipped(const QueryOutcome& outcome) override { run.outcomes.push_back(outcome); }
    void historySaved(const QString& domain, bool ok) override {
        if (!ok) run.unsavedDomains.append(domain);
    }
    void settled() override { m_loop.quit(); }

    CycleRun run;

private:
    QEventLoop& m_loop;
};

}  // namespace

CycleRun RunQueryCycle(const Invocation& inv, bool autoSave, const std::function<void(QueryCycle&)>& begin) {
    QEventLoop loop;
    CollectingObserver observer(loop);
    QueryCycle cycle(inv.dataDir, inv.endpoints, observer);
    cycle.setAutoSave(autoSave);
    cycle.load();
    begin(cycle);
    // A start that ran nothing (the prompt text) has settled already.
    if (!cycle.isSettled()) loop.exec();
    observer.run.shown = cycle.slotTexts();
    return std::move(observer.run);
}

void ReportUnsaved(const Invocation& inv, const QString& domain) {
    PrintError(QStringLiteral("orvex-cli: could not save the result of \"%1\" to %2")
                   .arg(domain, QDir::toNativeSeparators(HistoryPath(inv.dataDir))));
}

}  // namespace orvex::cli
