#pragma once
// The overview query cycle and batch runs, without a widget: the main window shows it
// and feeds it clicks; orvex-cli runs the same object with an observer that collects.
//
// It owns the query state: QueryDone, BatchActive, GroupsDone, ResultCache, the
// generation of the running query, the address box (list, selection, text), the
// slot texts as shown and why each shows what it does, batch mode and auto-save.
// Cookies a site sets last for one query, or for a whole batch run; none reach the disk. It starts
// queries on the engine's background threads and never blocks: every engine report comes back as a
// queued call on the cycle's thread, and a report of an earlier query (generation) is dropped.
//
// Threads: create, use and destroy it on one thread that runs an event loop (the
// window thread; the CLI's main thread inside a local loop). The observer must outlive
// the cycle.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/app/QueryCycleObserver.h"
#include "core/base/Endpoints.h"
#include "core/base/EngineTable.h"

namespace orvex {

class FetchSession;
class OverviewQueryControl;
struct OverviewOptions;

// The address box's hint text: a query start only empties the box for it.
inline const QString kAddressPrompt = QStringLiteral("请输入需要查询的URL");

// Probe groups of one overview query: the window group and worker groups 1 to 3. The
// query completes when all of them have counted themselves.
inline constexpr int kQueryGroupCount = 4;

// The interval of the completion poll, in milliseconds.
inline constexpr int kCompletionPollMs = 10;

class QueryCycle final : public QObject {
    Q_OBJECT
public:
    QueryCycle(QString dataDir, Endpoints endpoints, QueryCycleObserver& observer,
               QObject* parent = nullptr);
    ~QueryCycle() override;

    // The start-up: ResultCache two empty records, BatchActive and QueryDone cleared,
    // the saved list into the address box and its first entry selected (an empty
    // list leaves the box as it is).
    void load();

    // The query start (query button, Enter, the batch advance). The prompt text only
    // empties the box; in batch mode the first start of a run selects entry 0; an
    // empty address asks nothing, and an empty entry of a batch run is passed over (its
    // record stays pending) and the run goes on. A web address is asked for as its host
    // (DomainOfAddress; the box then shows the host). An address that cannot be a domain
    // (IsQueryableAddress) is refused: nothing is asked or saved; a batch run passes
    // over such an entry as over an empty one.
    void start();
    // The PageRank lookup of the address text alone (its value shows in the slot only).
    void lookUpPageRank();
    // Ends the running query or batch run cleanly: requests not yet sent are not sent,
    // the running query is neither saved nor stored, every domain finished before stays
    // saved, and a batch run goes no further (no retry round either). Nothing when
    // nothing runs.
    void stop();

    // What the user did to the address box: typed (the box shows it already), chose a
    // list entry (the list click runs), or stepped with an arrow.
    void setAddressText(const QString& text);
    void chooseEntry(int index);
    void stepEntry(int delta);

    // The batch-mode switch: the list is read again, the box locked (on) or freed (off).
    void switchBatchMode(bool on);
    void setAutoSave(bool on);
    // Refills the address box from the saved list after every file task already queued
    // on the file thread (so a list just saved is the one read); entry 0 is selected.
    void reloadAddressList();

    bool queryDone() const { return m_queryDone; }
    bool batchActive() const { return m_batchActive; }
    bool batchMode() const { return m_batchMode; }
    bool autoSave() const { return m_autoSave; }
    bool running() const { return m_running; }
    // A batch run (or its retry round) is under way.
    bool runUnderWay() const { return m_batchActive && m_batchMode; }
    // Queries of the batch run that ended, of how many (the retry round's added once
    // it begins), and whether the retry round runs.
    int runDone() const { return m_runDone; }
    int runTotal() const { return m_runTotal; }
    bool retryRound() const { return m_retrying; }
    int groupsDone() const { return m_groupsDone; }
    const QStringList& resultCache() const { return m_resultCache; }
    const SiteMetrics& slotTexts() const { return m_shown; }
    const SlotStates& slotStates() const { return m_shownStates; }
    const AddressBox& addressBox() const { return m_box; }
    // The 10 ms completion poll, running while a query runs (the window names it).
    QTimer* completionPoll() { return &m_poll; }
    // True when no query, batch step, engine thread or save is under way.
    bool isSettled() const;

private:
    class EngineSink;
    friend class EngineSink;

    void show(Slot slot, const QString& text);
    void showState(Slot slot, const SlotStatus& status);
    void resetSlots();
    void setText(const QString& text);
    void replaceEntries(const QStringList& entries);
    void selectEntry(int index);
    void listClick();
    void setArrows(bool previous, bool next);
    void setAddressBoxEnabled(bool enabled);
    void startEngine(const QueryTarget& target, bool pageRankOnly, const OverviewOptions& options);

    void pollCompletion();
    void completeQuery();
    void skipEntry(const QueryTarget& target);
    void storeRecordAndAdvance(const QueryOutcome& outcome);
    void startRetry();
    void endRun(bool showFirstEntry);
    void beginRunning(const QueryTarget& target);
    void saveHistory(const QueryOutcome& outcome);
    void notifyIfSettled();

    // Queued reports of the engine, on the cycle's thread.
    void applySlotValue(std::uint64_t generation, bool ofQuery, Slot slot, const QString& value);
    void applySlotState(std::uint64_t generation, bool ofQuery, Slot slot,
                        const SlotStatus& status);
    void applyGroupDone(std::uint64_t generation);
    void engineReleased();
    void historySaved(const SaveOutcome& outcome);

    const QString m_dataDir;
    const Endpoints m_endpoints;
    QueryCycleObserver& m_observer;

    AddressBox m_box;
    SiteMetrics m_shown;                   // the slots as the front end shows them
    SiteMetrics m_queryMetrics;            // what the running query itself reported
    SlotStates m_shownStates;              // why the slots show what they show
    SlotStates m_queryStates;              // the running query's own states
    QueryTarget m_target;                  // the running (or last) query
    bool m_queryDone = false;              // QueryDone
    bool m_batchActive = false;            // BatchActive
    std::int32_t m_groupsDone = 0;         // GroupsDone
    QStringList m_resultCache;             // ResultCache
    std::vector<SlotStates> m_stateCache;  // beside each record: why its figures are what they are
    std::shared_ptr<FetchSession> m_batchSession;  // the cookies of the batch run under way
    std::uint64_t m_generation = 0;
    bool m_batchMode = false;
    bool m_autoSave = true;
    bool m_running = false;  // between a query's start and its completion
    bool m_previousArrow = false;
    bool m_nextArrow = false;
    bool m_addressBoxEnabled = true;
    int m_engineRuns = 0;  // engine starts whose threads have not yet let go
    int m_pendingSaves = 0;
    int m_pendingSkips = 0;
    QTimer m_poll;
    std::shared_ptr<OverviewQueryControl> m_control;  // of the running query
    bool m_stopping = false;                          // stop() came while a query ran
    // The retry round: the first answers of every entry that had a blocked or failed
    // slot, asked again once the list is done, in list order.
    std::vector<QueryOutcome> m_toRetry;
    std::size_t m_retryNext = 0;
    bool m_retrying = false;
    int m_runDone = 0;  // queries of this run that ended
    int m_runTotal = 0;
};

}  // namespace orvex
