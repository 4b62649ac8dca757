#pragma once
// The overview query engine, shared by the window and orvex-cli.
//
// One query runs on two background threads: the worker thread (worker groups 1, 2
// through Class1::RunYoudaoGroup, and 3) and the window-group thread (the window
// group, then the PageRank lookup, then that group's count). The engine never touches
// a widget: it tells its sink "slot X now shows V", "slot X is in state S because R"
// and "a group is done".
//
// Waiting is bounded per query (QueryBudget): a host that could not be reached or
// timed out is not asked again, and after endpoints.queryDeadlineMs every remaining
// probe fails at once. Cookies a site sets are kept for the query, or for every query
// that shares one FetchSession (a batch run).

#include "core/base/EngineTable.h"
#include "core/base/Endpoints.h"
#include "core/fetch/Fetch.h"
#include "core/fetch/ProbeState.h"

#include <QString>
#include <memory>

namespace orvex {

class QuerySink {
public:
    virtual ~QuerySink() = default;
    // Called on the engine's threads. The calls of one group come from one thread, in
    // the order the values were produced, and a group's groupDone() comes after all of
    // its values and states. A sink that shows values on the window thread must
    // therefore apply each call there through a queued call (PostTo), groupDone()
    // included, so that the completion poll never sees a count before the values of
    // that group.
    virtual void slotValue(Slot slot, const QString& value) = 0;
    virtual void groupDone() = 0;   // four times per query
    // Why the slot shows its last value: once per slot and query, right after the
    // slot's last slotValue() (for PageRank when its lookup wrote nothing: pending and
    // why, with no slotValue() before it). The default ignores it.
    virtual void slotState(Slot slot, ProbeState state, const QString& reason) {
        (void)slot;
        (void)state;
        (void)reason;
    }
};

// Starts the overview query of domain (the address text, used unchanged) and returns
// at once. The sink is kept alive until both threads have ended. The query keeps its
// cookies in session (nullptr: a session of its own, dropped with the query).
void StartOverviewQuery(const QString& domain, const Endpoints& endpoints,
                        std::shared_ptr<QuerySink> sink);
void StartOverviewQuery(const QString& domain, const Endpoints& endpoints,
                        std::shared_ptr<QuerySink> sink, std::shared_ptr<FetchSession> session);

// The PageRank lookup alone on a background thread (the query start runs it for an
// empty address). Reports at most one slotValue(Slot::PageRank, v), then the slot's
// state, and no groupDone().
void StartPageRankLookup(const QString& domain, const Endpoints& endpoints,
                         std::shared_ptr<QuerySink> sink);

}  // namespace orvex
