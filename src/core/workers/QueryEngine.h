#pragma once
// The overview query engine, shared by the window and orvex-cli.
//
// One query asks every host at once and each host one request after the other: one
// background thread per host, which walks that host's rows of the probe table in the
// table's order (window group, worker groups 1, 2, 3), the PageRank lookup on the
// Chinaz host's thread. The values and states are those of the four probe groups; a
// group counts itself as soon as its last row (for the window group: and the PageRank
// lookup) has been reported, by whichever host's thread reported it. The engine never
// touches a widget: it tells its sink "slot X now shows V", "slot X is in state S
// because R" and "a group is done".
//
// Every request waits for its host's turn (HostPace.h), so a batch keeps each engine's
// pace; a host that refused is paused, and its later requests are not sent.
//
// Waiting is bounded per query (QueryBudget): a host that could not be reached or
// timed out is not asked again, and after endpoints.queryDeadlineMs every remaining
// probe fails at once. Cookies a site sets are kept for the query, or for every query
// that shares one FetchSession (a batch run).

#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "core/base/Endpoints.h"
#include "core/base/EngineTable.h"
#include "core/fetch/Fetch.h"
#include "core/fetch/ProbeState.h"

namespace orvex {

class QuerySink {
public:
    virtual ~QuerySink() = default;
    // Called on the engine's threads, several at once. The calls about one slot come
    // from one thread, in the order they were produced, and a group's groupDone() is
    // called after every value and state of that group has been reported (from any
    // thread). A sink that shows values on the window thread must therefore apply each
    // call there through a queued call (PostTo) to one receiver, groupDone() included,
    // so that the completion poll never sees a count before the values of that group.
    virtual void slotValue(Slot slot, const QString& value) = 0;
    virtual void groupDone() = 0;  // four times per query
    // Why the slot shows its last value: once per slot and query, right after the
    // slot's last slotValue() (for PageRank when its lookup wrote nothing: pending and
    // why, with no slotValue() before it). The default ignores it.
    virtual void slotState(Slot slot, ProbeState state, const QString& reason) {
        (void)slot;
        (void)state;
        (void)reason;
    }
};

// What a query asks, beyond the defaults.
struct OverviewOptions {
    // Only these slots are asked and reported (a retry of the slots a refusal cost);
    // the others send nothing and report nothing. nullopt: every slot.
    std::optional<std::array<bool, kSlotCount>> only;
    // A host paused after a refusal is waited for instead of being passed over.
    bool waitOutPauses = false;
};

// A running query, for stopping it: requests not yet sent are not sent (their slots
// fail as stopped, every group still counts itself), waits end at once.
class OverviewQueryControl {
public:
    virtual ~OverviewQueryControl() = default;
    virtual void stop() = 0;
};

// Starts the overview query of domain (the address text, used unchanged) and returns
// at once. The sink is kept alive until every thread of the query has ended. The query
// keeps its cookies in session (nullptr: a session of its own, dropped with the query).
std::shared_ptr<OverviewQueryControl> StartOverviewQuery(const QString& domain,
                                                         const Endpoints& endpoints,
                                                         std::shared_ptr<QuerySink> sink);
std::shared_ptr<OverviewQueryControl> StartOverviewQuery(const QString& domain,
                                                         const Endpoints& endpoints,
                                                         std::shared_ptr<QuerySink> sink,
                                                         std::shared_ptr<FetchSession> session,
                                                         const OverviewOptions& options = {});

// The request chains of one query, host by host, in the order a query sends them: each
// chain names its host ("host:port") and its slots in order (Slot::PageRank for the
// lookup, whose two requests go one after the other). For benchmarks and progress.
struct HostChain {
    QString host;
    std::vector<Slot> slots;
};
std::vector<HostChain> OverviewHostChains(const Endpoints& endpoints);

// The PageRank lookup alone on a background thread (the query start runs it for an
// empty address). Reports at most one slotValue(Slot::PageRank, v), then the slot's
// state, and no groupDone().
void StartPageRankLookup(const QString& domain, const Endpoints& endpoints,
                         std::shared_ptr<QuerySink> sink);

}  // namespace orvex
