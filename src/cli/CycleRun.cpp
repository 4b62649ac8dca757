#include "cli/CycleRun.h"

#include <QDir>
#include <QEventLoop>
#include <QTimer>

#include "core/app/OrderlyStop.h"
#include "core/app/QueryCycleSummary.h"
#include "core/base/AddressText.h"
#include "core/base/MessageLanguage.h"
#include "core/base/StopSignals.h"
#include "core/history/HistoryFile.h"

namespace orvex::cli {
namespace {

class CollectingObserver final : public QueryCycleObserver {
public:
    CollectingObserver(QEventLoop& loop, std::function<void(const QueryOutcome&)> take)
        : m_loop(loop), m_take(std::move(take)) {}

    void queryCompleted(const QueryOutcome& outcome) override { keep(outcome); }
    void entrySkipped(const QueryOutcome& outcome) override { keep(outcome); }
    void historySaved(const SaveOutcome& outcome) override { run.saves.push_back(outcome); }
    void addressRefused(const QString&, int entry) override {
        // Only a batch run gets here: the query command refuses such a text itself.
        PrintError(Message("orvex-cli: warning: entry %1 of the domain list passed over: %2")
                       .arg(entry + 1)
                       .arg(AddressRefusalMessage()));
    }
    void settled() override { m_loop.quit(); }

    CycleRun run;

private:
    void keep(const QueryOutcome& outcome) {
        if (m_take)
            m_take(outcome);
        else
            run.outcomes.push_back(outcome);
    }

    QEventLoop& m_loop;
    std::function<void(const QueryOutcome&)> m_take;
};

}  // namespace

CycleRun RunQueryCycle(const Invocation& inv, bool autoSave,
                       const std::function<void(QueryCycle&)>& begin, const CycleRunHooks& hooks) {
    QEventLoop loop;
    CollectingObserver observer(loop, hooks.outcome);
    QueryCycle cycle(inv.dataDir, inv.endpoints, observer);
    cycle.setAutoSave(autoSave);
    cycle.load();
    // SIGTERM, SIGINT or SIGHUP ends the run where it is: the queries that finished
    // have queued their saves, which main() writes before the program ends; the query
    // under way is stopped (nothing more is sent) and dropped.
    StopSignalWatcher stop([&loop, &cycle, &observer](int signal) {
        observer.run.stoppedBySignal = signal;
        cycle.stop();
        loop.quit();
    });
    QTimer ticks;
    if (hooks.tick) {
        ticks.setInterval(500);
        QObject::connect(&ticks, &QTimer::timeout, [&] { hooks.tick(cycle); });
        ticks.start();
    }
    begin(cycle);
    // A start that ran nothing (the prompt text) has settled already.
    if (!cycle.isSettled() && StopSignalReceived() == 0) loop.exec();
    observer.run.shown = cycle.slotTexts();
    observer.run.shownStates = cycle.slotStates();
    return std::move(observer.run);
}

void WarnTroubles(const QString& domain, const SlotStates& states) {
    for (const ServiceTrouble& t : ServiceTroubles(states)) {
        QStringList keys;
        for (Slot slot : t.slots) keys.append(SlotKey(slot));
        PrintError(Message("orvex-cli: warning: %1: %2 (%3)")
                       .arg(QuotedInput(domain), t.text, keys.join(QStringLiteral(", "))));
    }
}

int ReportSaves(const Invocation& inv, const CycleRun& run) {
    int code = kOk;
    for (const SaveOutcome& save : run.saves) {
        switch (save.kind) {
            case SaveOutcome::Kind::Saved:
                break;
            case SaveOutcome::Kind::NothingLearned:
                PrintError(
                    Message("orvex-cli: nothing saved for \"%1\": no engine answered for a figure "
                            "the history stores, so it keeps what it had")
                        .arg(QuotedInput(save.domain)));
                break;
            case SaveOutcome::Kind::Failed:
                // The file and the system's reason ("cannot write …/history.txt: No space left on
                // device").
                PrintError(Message("orvex-cli: could not save the result of \"%1\": %2")
                               .arg(QuotedInput(save.domain),
                                    save.error ? save.error->localMessage()
                                               : Message("cannot write %1")
                                                     .arg(QDir::toNativeSeparators(
                                                         HistoryPath(inv.dataDir)))));
                code = kFileError;
                break;
        }
    }
    return code;
}

}  // namespace orvex::cli
