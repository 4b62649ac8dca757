#include "cli/CycleRun.h"

#include "core/app/QueryCycleSummary.h"
#include "core/base/AddressText.h"
#include "core/history/History.h"

#include <QDir>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <memory>

namespace orvex::cli {
namespace {

// The write end of the pipe the signal handler wakes the event loop through.
volatile sig_atomic_t g_signalPipe = -1;

void onStopSignal(int sig) {
    const int fd = g_signalPipe;
    if (fd < 0) return;
    const unsigned char byte = static_cast<unsigned char>(sig);
    // Nothing to do when the pipe is full: a stop is on its way already.
    [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
}

// SIGINT and SIGTERM as a readable byte on the event loop, for as long as it lives.
class SignalStop {
public:
    explicit SignalStop(std::function<void(int)> stop) : m_stop(std::move(stop)) {
        if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
        g_signalPipe = m_pipe[1];
        struct sigaction action {};
        action.sa_handler = &onStopSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGINT, &action, &m_oldInt);
        ::sigaction(SIGTERM, &action, &m_oldTerm);
        m_notifier = std::make_unique<QSocketNotifier>(m_pipe[0], QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] {
            unsigned char byte = 0;
            while (::read(m_pipe[0], &byte, 1) == 1) m_stop(int(byte));
        });
    }
    ~SignalStop() {
        if (m_pipe[0] < 0) return;
        m_notifier.reset();
        ::sigaction(SIGINT, &m_oldInt, nullptr);
        ::sigaction(SIGTERM, &m_oldTerm, nullptr);
        g_signalPipe = -1;
        ::close(m_pipe[0]);
        ::close(m_pipe[1]);
    }
    SignalStop(const SignalStop&) = delete;
    SignalStop& operator=(const SignalStop&) = delete;

private:
    std::function<void(int)> m_stop;
    int m_pipe[2] = {-1, -1};
    struct sigaction m_oldInt {};
    struct sigaction m_oldTerm {};
    std::unique_ptr<QSocketNotifier> m_notifier;
};

class CollectingObserver final : public QueryCycleObserver {
public:
    CollectingObserver(QEventLoop& loop, std::function<void(const QueryOutcome&)> take)
        : m_loop(loop), m_take(std::move(take)) {}

    void queryCompleted(const QueryOutcome& outcome) override { keep(outcome); }
    void entrySkipped(const QueryOutcome& outcome) override { keep(outcome); }
    void historySaved(const SaveOutcome& outcome) override { run.saves.push_back(outcome); }
    void addressRefused(const QString&, int entry) override {
        // Only a batch run gets here: the query command refuses such a text itself.
        PrintError(QStringLiteral("orvex-cli: warning: entry %1 of the domain list passed over: ").arg(entry + 1) +
                   AddressRefusalMessage());
    }
    void settled() override { m_loop.quit(); }

    CycleRun run;

private:
    void keep(const QueryOutcome& outcome) {
        if (m_take) m_take(outcome);
        else run.outcomes.push_back(outcome);
    }

    QEventLoop& m_loop;
    std::function<void(const QueryOutcome&)> m_take;
};

}  // namespace

CycleRun RunQueryCycle(const Invocation& inv, bool autoSave, const std::function<void(QueryCycle&)>& begin,
                       const CycleRunHooks& hooks) {
    QEventLoop loop;
    CollectingObserver observer(loop, hooks.outcome);
    QueryCycle cycle(inv.dataDir, inv.endpoints, observer);
    cycle.setAutoSave(autoSave);
    cycle.load();
    std::unique_ptr<SignalStop> signals;
    if (hooks.stopOnSignals) {
        signals = std::make_unique<SignalStop>([&cycle, &observer](int sig) {
            if (observer.run.stoppedBySignal == 0) observer.run.stoppedBySignal = sig;
            cycle.stop();
        });
    }
    QTimer ticks;
    if (hooks.tick) {
        ticks.setInterval(500);
        QObject::connect(&ticks, &QTimer::timeout, [&] { hooks.tick(cycle); });
        ticks.start();
    }
    begin(cycle);
    // A start that ran nothing (the prompt text) has settled already.
    if (!cycle.isSettled()) loop.exec();
    observer.run.shown = cycle.slotTexts();
    observer.run.shownStates = cycle.slotStates();
    return std::move(observer.run);
}

void WarnTroubles(const QString& domain, const SlotStates& states) {
    for (const ServiceTrouble& t : ServiceTroubles(states)) {
        QStringList keys;
        for (Slot slot : t.slots) keys.append(SlotKey(slot));
        PrintError(QStringLiteral("orvex-cli: warning: %1: %2 (%3)").arg(domain, t.text, keys.join(QStringLiteral(", "))));
    }
}

int ReportSaves(const Invocation& inv, const CycleRun& run) {
    int code = kOk;
    for (const SaveOutcome& save : run.saves) {
        switch (save.kind) {
        case SaveOutcome::Kind::Saved: break;
        case SaveOutcome::Kind::NothingLearned:
            PrintError(QStringLiteral("orvex-cli: nothing saved for \"%1\": no engine answered for a figure "
                                      "the history stores, so it keeps what it had")
                           .arg(save.domain));
            break;
        case SaveOutcome::Kind::Failed:
            // The file and the system's reason ("cannot write …/history.txt: No space left on device").
            PrintError(QStringLiteral("orvex-cli: could not save the result of \"%1\": %2")
                           .arg(save.domain, save.error ? save.error->message()
                                                        : QStringLiteral("cannot write ") +
                                                              QDir::toNativeSeparators(HistoryPath(inv.dataDir))));
            code = kFileError;
            break;
        }
    }
    return code;
}

}  // namespace orvex::cli
