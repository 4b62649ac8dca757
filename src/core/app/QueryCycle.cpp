#include "core/app/QueryCycle.h"

#include <QCoreApplication>
#include <QPointer>
#include <memory>

#include "core/app/QueryCycleSummary.h"
#include "core/app/ResultRecord.h"
#include "core/base/AddressText.h"
#include "core/base/FileQueue.h"
#include "core/base/Mailbox.h"
#include "core/domains/DomainList.h"
#include "core/fetch/HostPace.h"
#include "core/history/HistoryFile.h"
#include "core/workers/QueryEngine.h"

namespace orvex {

// Hands the engine's reports to the cycle's thread. The cycle may be gone by the time
// a call runs (a window closed during a query), so calls go through the application
// object, which outlives every query, and check the cycle there. The engine drops the
// sink when both of its threads have ended; that is reported too.
class QueryCycle::EngineSink final : public QuerySink {
public:
    EngineSink(QueryCycle* cycle, std::uint64_t generation, bool ofQuery)
        : m_cycle(cycle), m_generation(generation), m_ofQuery(ofQuery) {}
    ~EngineSink() override {
        QPointer<QueryCycle> cycle = m_cycle;
        PostTo(QCoreApplication::instance(), [cycle] {
            if (cycle) cycle->engineReleased();
        });
    }

    void slotValue(Slot slot, const QString& value) override {
        QPointer<QueryCycle> cycle = m_cycle;
        const std::uint64_t generation = m_generation;
        const bool ofQuery = m_ofQuery;
        PostTo(QCoreApplication::instance(), [cycle, generation, ofQuery, slot, value] {
            if (cycle) cycle->applySlotValue(generation, ofQuery, slot, value);
        });
    }
    void slotState(Slot slot, ProbeState state, const QString& reason) override {
        QPointer<QueryCycle> cycle = m_cycle;
        const std::uint64_t generation = m_generation;
        const bool ofQuery = m_ofQuery;
        const SlotStatus status{state, reason};
        PostTo(QCoreApplication::instance(), [cycle, generation, ofQuery, slot, status] {
            if (cycle) cycle->applySlotState(generation, ofQuery, slot, status);
        });
    }
    void groupDone() override {
        QPointer<QueryCycle> cycle = m_cycle;
        const std::uint64_t generation = m_generation;
        PostTo(QCoreApplication::instance(), [cycle, generation] {
            if (cycle) cycle->applyGroupDone(generation);
        });
    }

private:
    const QPointer<QueryCycle> m_cycle;
    const std::uint64_t m_generation;
    const bool m_ofQuery;  // false: a lookup of its own, whose value is shown only
};

QueryCycle::QueryCycle(QString dataDir, Endpoints endpoints, QueryCycleObserver& observer,
                       QObject* parent)
    : QObject(parent),
      m_dataDir(std::move(dataDir)),
      m_endpoints(std::move(endpoints)),
      m_observer(observer),
      m_poll(this) {
    m_shown.fill(kPending);
    m_queryMetrics.fill(kPending);
    m_poll.setInterval(kCompletionPollMs);
    connect(&m_poll, &QTimer::timeout, this, &QueryCycle::pollCompletion);
}

QueryCycle::~QueryCycle() = default;

// --- the address box --------------------------------------------------------------

void QueryCycle::load() {
    m_resultCache = QStringList{QString(), QString()};
    m_stateCache.clear();
    m_batchActive = false;
    m_queryDone = false;
    const QStringList entries = ReadDomainList(m_dataDir);
    // An empty list adds nothing: the box keeps the text it had.
    if (entries.isEmpty()) return;
    replaceEntries(entries);
    selectEntry(0);
}

void QueryCycle::setText(const QString& text) {
    if (m_box.text == text) return;
    m_box.text = text;
    m_observer.showAddressBox(m_box, false);
}

void QueryCycle::replaceEntries(const QStringList& entries) {
    // As a combo box does when an emptied list is filled: the first entry is selected
    // and shown, without a list click (selectEntry runs that once the list is in).
    m_box.entries = entries;
    m_box.current = entries.isEmpty() ? -1 : 0;
    m_box.text = entries.isEmpty() ? QString() : entries.front();
    m_observer.showAddressBox(m_box, true);
}

void QueryCycle::selectEntry(int index) {
    if (index < 0 || index >= m_box.entries.size()) return;
    // Selecting the entry that is already selected still counts as a list click: a
    // finished run over one domain shows its record and arrows that way.
    m_box.current = index;
    m_box.text = m_box.entries[index];
    m_observer.showAddressBox(m_box, false);
    listClick();
}

void QueryCycle::setAddressText(const QString& text) { m_box.text = text; }

void QueryCycle::chooseEntry(int index) { selectEntry(index); }

void QueryCycle::stepEntry(int delta) {
    const int target = m_box.current + delta;
    if (target < 0 || target >= m_box.entries.size()) return;
    selectEntry(target);
}

void QueryCycle::listClick() {
    if (!m_batchMode) return;
    const int p = m_box.current;
    const int n = int(m_box.entries.size());
    if (p < 0) return;  // no entry selected (the list was just emptied)
    if (p < m_resultCache.size()) {
        const auto fields = RecordFields(m_resultCache[p]);
        // The states of a record stored by this program; a field without one has no
        // reason to show but that its query left it so.
        const SlotStates* states =
            std::size_t(p) < m_stateCache.size() ? &m_stateCache[std::size_t(p)] : nullptr;
        for (std::size_t k = 0; k < kSlotCount; ++k) {
            if (!fields[k]) continue;
            show(Slot(k), *fields[k]);
            if (states) showState(Slot(k), (*states)[k]);
        }
    }
    bool previous = m_previousArrow;
    bool next = m_nextArrow;
    if (p == 0) {
        previous = false;
        next = true;
    } else if (p < n - 1) {
        previous = true;
        next = true;
    } else if (p == n - 1) {
        previous = true;
        next = false;
    }
    // While a run is under way the next entry is the run's, not the user's.
    if (m_batchActive) next = false;
    setArrows(previous, next);
}

void QueryCycle::setArrows(bool previous, bool next) {
    if (previous == m_previousArrow && next == m_nextArrow) return;
    m_previousArrow = previous;
    m_nextArrow = next;
    m_observer.showArrows(previous, next);
}

void QueryCycle::setAddressBoxEnabled(bool enabled) {
    if (enabled == m_addressBoxEnabled) return;
    m_addressBoxEnabled = enabled;
    m_observer.setAddressBoxEnabled(enabled);
}

void QueryCycle::switchBatchMode(bool on) {
    m_batchMode = on;
    m_batchSession.reset();
    setAddressBoxEnabled(!on);
    if (on) {
        replaceEntries(ReadDomainList(m_dataDir));
        selectEntry(0);
        if (m_box.entries.size() >= 2) setArrows(m_previousArrow, true);
    } else {
        m_observer.focusAddressBox(false);
        setArrows(false, false);
        replaceEntries(ReadDomainList(m_dataDir));
        selectEntry(0);  // the list click does nothing, batch mode being off
    }
}

void QueryCycle::setAutoSave(bool on) { m_autoSave = on; }

void QueryCycle::reloadAddressList() {
    QPointer<QueryCycle> self = this;
    const QString dataDir = m_dataDir;
    RunSerial([self, dataDir] {
        QStringList entries = ReadDomainList(dataDir);
        PostTo(QCoreApplication::instance(), [self, entries = std::move(entries)] {
            if (!self) return;
            self->replaceEntries(entries);
            self->selectEntry(0);
        });
    });
}

// --- the query --------------------------------------------------------------------

void QueryCycle::show(Slot slot, const QString& text) {
    m_shown[SlotIndex(slot)] = text;
    m_observer.showSlot(slot, text);
}

void QueryCycle::showState(Slot slot, const SlotStatus& status) {
    m_shownStates[SlotIndex(slot)] = status;
    m_observer.showSlotState(slot, status);
}

void QueryCycle::resetSlots() {
    for (Slot slot : kResetOrder) {
        show(slot, kPending);
        showState(slot, SlotStatus{});
    }
    m_queryMetrics.fill(kPending);
    m_queryStates.fill(SlotStatus{});
}

void QueryCycle::start() {
    if (m_box.text == kAddressPrompt) {
        setText(QString());
        m_observer.focusAddressBox(false);
        notifyIfSettled();
        return;
    }
    // A web address pasted into the box is queried as its host, which the box then
    // shows; the query says what it was made of.
    QString pasted;
    if (!m_batchMode) {
        const QString domain = DomainOfAddress(m_box.text);
        if (domain != m_box.text) {
            pasted = m_box.text;
            setText(domain);
        }
    }
    // An empty box asks nothing: there is no domain to ask for.
    if (!m_batchMode && m_box.text.isEmpty()) {
        m_observer.focusAddressBox(false);
        notifyIfSettled();
        return;
    }
    // Text that cannot be a domain (a line break, a tab, another control character)
    // asks nothing and saves nothing; the slots keep what they show.
    if (!m_batchMode && !IsQueryableAddress(m_box.text)) {
        m_observer.addressRefused(m_box.text, -1);
        m_observer.focusAddressBox(false);
        notifyIfSettled();
        return;
    }
    setArrows(false, false);
    // The batch start comes before the reset: selecting entry 0 shows that entry's
    // stored record, and a value this query cannot find (a failed PageRank lookup)
    // must show, and be stored, as pending rather than as the old figure.
    if (m_batchMode && !m_batchActive) {
        m_batchActive = true;
        // A new run: cookies of an earlier one stay behind, and so do its refusals
        // (a host left for that run is asked again; a pause still running is kept).
        m_batchSession.reset();
        m_toRetry.clear();
        m_retryNext = 0;
        m_retrying = false;
        m_runDone = 0;
        m_runTotal = int(m_box.entries.size());
        BeginPaceRun();
        selectEntry(0);
    } else if (!m_batchMode) {
        BeginPaceRun();
    }
    resetSlots();

    QueryTarget target;
    target.domain = m_box.text;
    target.pastedAddress = pasted;
    if (m_batchMode && m_box.current >= 0) {
        target.entry = m_box.current;
        target.entryText = m_box.entries[m_box.current];
        // A saved entry that is a web address is asked for as its host too.
        target.domain = DomainOfAddress(m_box.text);
        if (target.domain != m_box.text) target.pastedAddress = m_box.text;
    }
    target.generation = ++m_generation;
    m_target = target;

    const bool refused = !IsQueryableAddress(target.domain);
    if (refused) m_observer.addressRefused(target.domain, target.entry);
    if (target.domain.isEmpty() || refused) {
        m_observer.focusAddressBox(false);
        if (target.entry >= 0) {
            // An empty entry of the saved list has nothing to ask, and its query would
            // never complete: the run would stop at it for good. It keeps the pending
            // record and the run goes on with the next entry, once this start is over.
            // So does an entry that cannot be a domain.
            ++m_pendingSkips;
            QTimer::singleShot(0, this, [this, target] {
                --m_pendingSkips;
                if (m_batchMode && target.generation == m_generation) skipEntry(target);
                notifyIfSettled();
            });
            return;
        }
        notifyIfSettled();
        return;
    }

    beginRunning(target);
    startEngine(target, false, OverviewOptions{});
}

void QueryCycle::beginRunning(const QueryTarget& target) {
    m_batchActive = true;
    setAddressBoxEnabled(false);
    m_groupsDone = 0;
    m_running = true;
    m_poll.start();
    m_observer.queryStarted(target);
    if (m_batchMode) {
        m_observer.showBatchProgress(m_box.current, int(m_box.entries.size()));
        m_observer.showRunProgress(m_runDone, m_runTotal, true);
    }
}

void QueryCycle::startEngine(const QueryTarget& target, bool pageRankOnly,
                             const OverviewOptions& options) {
    ++m_engineRuns;
    auto sink = std::make_shared<EngineSink>(this, target.generation, true);
    if (pageRankOnly) {
        StartPageRankLookup(target.domain, m_endpoints, std::move(sink));
        return;
    }
    // The queries of one batch run share their cookies, as one browser session would;
    // a query on its own keeps them to itself (the engine makes it a session).
    std::shared_ptr<FetchSession> session;
    if (target.entry >= 0) {
        if (!m_batchSession) m_batchSession = std::make_shared<FetchSession>();
        session = m_batchSession;
    }
    m_control = StartOverviewQuery(target.domain, m_endpoints, std::move(sink), std::move(session),
                                   options);
}

void QueryCycle::stop() {
    if (m_running) {
        // The query ends soon: what is not sent yet fails at once; its completion ends
        // the run.
        m_stopping = true;
        if (m_control) m_control->stop();
        return;
    }
    if (m_batchMode && m_batchActive) {
        // Between two queries (an entry being passed over): that step is dropped.
        ++m_generation;
        endRun(false);
        notifyIfSettled();
    }
}

void QueryCycle::lookUpPageRank() {
    if (!IsQueryableAddress(m_box.text)) return;
    ++m_engineRuns;
    StartPageRankLookup(m_box.text, m_endpoints,
                        std::make_shared<EngineSink>(this, m_generation, false));
}

void QueryCycle::applySlotValue(std::uint64_t generation, bool ofQuery, Slot slot,
                                const QString& value) {
    if (generation != m_generation) return;
    if (ofQuery) m_queryMetrics[SlotIndex(slot)] = value;
    show(slot, value);
}

void QueryCycle::applySlotState(std::uint64_t generation, bool ofQuery, Slot slot,
                                const SlotStatus& status) {
    if (generation != m_generation) return;
    if (ofQuery) m_queryStates[SlotIndex(slot)] = status;
    showState(slot, status);
}

void QueryCycle::applyGroupDone(std::uint64_t generation) {
    if (generation != m_generation) return;
    ++m_groupsDone;
    // The last group's count is the moment the poll waits for: look at once rather than
    // up to a tick later (every value of every group has been applied before it).
    if (m_groupsDone == kQueryGroupCount && m_running) pollCompletion();
}

void QueryCycle::engineReleased() {
    --m_engineRuns;
    notifyIfSettled();
}

void QueryCycle::pollCompletion() {
    if (m_groupsDone == kQueryGroupCount) completeQuery();
    // Every tick, complete or not: in batch mode the box stays locked.
    if (m_batchMode) setAddressBoxEnabled(false);
    notifyIfSettled();
}

void QueryCycle::completeQuery() {
    m_running = false;
    m_poll.stop();
    m_control.reset();
    const QueryOutcome outcome{m_target, true, m_queryMetrics, m_queryStates};
    if (m_stopping) {
        // Stopped: its figures are not all asked, so they are neither saved nor stored.
        m_stopping = false;
        m_observer.queryStopped(outcome);
        setAddressBoxEnabled(!m_batchMode);
        if (!m_batchMode) m_observer.focusAddressBox(true);
        m_observer.showBatchProgress(-1, int(m_box.entries.size()));
        if (m_batchMode) endRun(false);
        return;
    }
    m_queryDone = true;
    m_observer.queryCompleted(outcome);
    setAddressBoxEnabled(true);
    // Outside batch mode typing now replaces the domain.
    if (!m_batchMode) m_observer.focusAddressBox(true);
    if (m_autoSave) saveHistory(outcome);
    m_observer.showBatchProgress(-1, int(m_box.entries.size()));
    if (m_batchMode) storeRecordAndAdvance(outcome);
}

void QueryCycle::skipEntry(const QueryTarget& target) {
    const QueryOutcome outcome{target, false, m_queryMetrics, m_queryStates};
    m_observer.entrySkipped(outcome);
    storeRecordAndAdvance(outcome);
}

void QueryCycle::storeRecordAndAdvance(const QueryOutcome& outcome) {
    // Only a query that a batch run started for a list position has a place in the
    // cache (one typed before batch mode was switched on has none), and it keeps that
    // place whatever is selected now.
    const int p = outcome.target.entry;
    if (p < 0) return;
    const int n = int(m_box.entries.size());
    // A list read again during the query may hold another domain at p: the figures
    // are not that domain's, so they are not filed under it.
    if (p < n && m_box.entries[p] == outcome.target.entryText) {
        // The cache grows to any position it is asked to store, so every domain of a
        // run keeps its record however long the list is.
        while (m_resultCache.size() <= p) m_resultCache.append(QString());
        m_resultCache[p] = JoinRecord(outcome.metrics);
        if (m_stateCache.size() <= std::size_t(p)) m_stateCache.resize(std::size_t(p) + 1);
        m_stateCache[std::size_t(p)] = outcome.states;
    }
    ++m_runDone;
    // What a refusal or an outage cost is asked again once the list is done.
    if (!outcome.target.retry && outcome.complete) {
        bool trouble = false;
        for (const SlotStatus& st : outcome.states) trouble = trouble || IsTrouble(st.state);
        if (trouble) m_toRetry.push_back(outcome);
    }
    if (m_retrying) {
        startRetry();
    } else if (p < n - 1) {
        selectEntry(p + 1);
        start();
    } else if (!m_toRetry.empty()) {
        m_retrying = true;
        m_retryNext = 0;
        m_runTotal += int(m_toRetry.size());
        startRetry();
    } else {
        // The last entry (or a list that shrank under the run) ends it.
        endRun(true);
    }
}

void QueryCycle::startRetry() {
    const int n = int(m_box.entries.size());
    while (m_retryNext < m_toRetry.size()) {
        const QueryOutcome first = m_toRetry[m_retryNext++];
        const int p = first.target.entry;
        // An entry that is not there any more (the list was read again) is not asked.
        if (p < 0 || p >= n || m_box.entries[p] != first.target.entryText) {
            ++m_runDone;
            continue;
        }
        selectEntry(p);
        setArrows(false, false);
        QueryTarget target = first.target;
        target.retry = true;
        target.generation = ++m_generation;
        m_target = target;
        // The answers of the first query stay; the slots asked again start over.
        m_queryMetrics = first.metrics;
        m_queryStates = first.states;
        OverviewOptions options;
        options.waitOutPauses = true;
        std::array<bool, kSlotCount> again{};
        for (Slot slot : kResetOrder) {
            const std::size_t k = SlotIndex(slot);
            show(slot, m_queryMetrics[k]);
            showState(slot, m_queryStates[k]);
            if (!IsTrouble(first.states[k].state)) continue;
            again[k] = true;
            m_queryMetrics[k] = kPending;
            m_queryStates[k] = SlotStatus{};
            show(slot, kPending);
            showState(slot, SlotStatus{});
        }
        options.only = again;
        beginRunning(target);
        startEngine(target, false, options);
        return;
    }
    endRun(true);
}

void QueryCycle::endRun(bool showFirstEntry) {
    m_batchActive = false;
    m_batchSession.reset();
    m_retrying = false;
    m_toRetry.clear();
    m_retryNext = 0;
    const int n = int(m_box.entries.size());
    m_observer.showBatchProgress(-1, n);
    m_observer.showRunProgress(m_runDone, m_runTotal, false);
    if (showFirstEntry) selectEntry(0);
}

void QueryCycle::saveHistory(const QueryOutcome& outcome) {
    const QString domain = outcome.target.domain;
    // A query in which no engine answered for a figure the day line stores (every one
    // refused, could not be reached or is gone) has nothing to keep: its "X" would only
    // stand where a figure belongs. A page without a figure is an answer.
    if (!SaveStoresAnswer(outcome.states)) {
        m_observer.historySaved(
            SaveOutcome{domain, SaveOutcome::Kind::NothingLearned, std::nullopt});
        return;
    }
    // The day line of the domain the query ran for, with its own figures, written on
    // the file thread behind every file task before it.
    ++m_pendingSaves;
    QPointer<QueryCycle> self = this;
    const QString dataDir = m_dataDir;
    // A figure that is no answer keeps the one saved earlier today, or "X".
    SlotMask keep{};
    const SiteMetrics metrics = SavedMetrics(outcome.metrics, outcome.states, &keep);
    // The report comes back however the task ends: run, or dropped at shutdown.
    struct Report {
        QPointer<QueryCycle> cycle;
        SaveOutcome outcome;
        ~Report() {
            QPointer<QueryCycle> target = cycle;
            PostTo(QCoreApplication::instance(), [target, outcome = outcome] {
                if (target) target->historySaved(outcome);
            });
        }
    };
    auto report = std::make_shared<Report>();
    report->cycle = self;
    report->outcome = SaveOutcome{domain, SaveOutcome::Kind::Failed, std::nullopt};
    // While a batch run goes on, its saves are merged into one rewrite of the file; the
    // save of its last entry, or of a query of its own, is written at once.
    const int p = outcome.target.entry;
    const bool more =
        m_batchMode && p >= 0 &&
        (outcome.target.retry ? m_retryNext < m_toRetry.size() : p + 1 < int(m_box.entries.size()));
    QueueHistorySave(dataDir, domain, metrics, keep, more ? SaveTiming::Merged : SaveTiming::Soon,
                     [report](const FileResult& saved) mutable {
                         if (saved)
                             report->outcome.kind = SaveOutcome::Kind::Saved;
                         else
                             report->outcome.error = saved.error();
                         report.reset();
                     });
}

void QueryCycle::historySaved(const SaveOutcome& outcome) {
    --m_pendingSaves;
    m_observer.historySaved(outcome);
    notifyIfSettled();
}

bool QueryCycle::isSettled() const {
    return !m_running && m_engineRuns == 0 && m_pendingSaves == 0 && m_pendingSkips == 0;
}

void QueryCycle::notifyIfSettled() {
    if (isSettled()) m_observer.settled();
}

}  // namespace orvex
