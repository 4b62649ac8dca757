#pragma once
// A query sink that keeps what the engine reports, for orvex-cli and tests.
//
// Thread-safe: the engine's threads report into it while another thread waits. The
// waits block, so they belong on a thread that has no window to keep live (the CLI's
// main thread, a test body).

#include <QString>
#include <array>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/workers/QueryEngine.h"

namespace orvex {

class CollectingSink : public QuerySink, public std::enable_shared_from_this<CollectingSink> {
public:
    struct Event {
        bool groupDone = false;  // false: a slot value
        Slot slot = Slot::ChinaRank;
        QString value;
        std::thread::id thread;  // the engine thread that reported it
    };

    struct StateEvent {
        Slot slot = Slot::ChinaRank;
        SlotStatus status;
        std::thread::id thread;
    };

    void slotValue(Slot slot, const QString& value) override;
    void groupDone() override;
    void slotState(Slot slot, ProbeState state, const QString& reason) override;

    // Every call so far, in the order they arrived.
    std::vector<Event> events() const;
    // The slots as the last value of each shows them; "..." for a slot never written.
    SiteMetrics metrics() const;
    int groupsDone() const;
    // The last state of each slot; pending (SlotStatus's default) for a slot never stated.
    std::array<SlotStatus, kSlotCount> states() const;
    SlotStatus state(Slot slot) const;
    // Every slotState() so far, in the order they arrived (events() holds the rest).
    std::vector<StateEvent> stateEvents() const;

    // Blocks until at least n groupDone() calls arrived or timeoutMs ran out (< 0: no
    // limit). false on time-out.
    bool waitForGroups(int n, int timeoutMs = -1);

    // What to hand to StartOverviewQuery / StartPageRankLookup when the caller wants to
    // know that the engine's threads have ended: it forwards every call here, and once
    // the engine has dropped every handle, waitForRelease() returns. Handles must be
    // created from a CollectingSink owned by a shared_ptr.
    std::shared_ptr<QuerySink> engineHandle();
    // Blocks until every handle from engineHandle() is gone, or timeoutMs ran out
    // (< 0: no limit). false on time-out.
    bool waitForRelease(int timeoutMs = -1);

private:
    class Handle;
    void handleReleased();

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Event> m_events;
    std::vector<StateEvent> m_stateEvents;
    std::array<SlotStatus, kSlotCount> m_states{};
    SiteMetrics m_metrics = InitialMetrics();
    int m_groups = 0;
    int m_handles = 0;

    static SiteMetrics InitialMetrics();
};

}  // namespace orvex
