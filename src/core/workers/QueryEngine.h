#pragma once
// The overview query engine, shared by the window and orvex-cli.
//
// One query runs on two background threads: the worker thread (worker groups 1, 2
// through Class1::RunYoudaoGroup, and 3) and the window-group thread (the window
// group, then the PageRank lookup, then that group's count). The engine never touches
// a widget: it tells its sink "slot X now shows V" and "a group is done".

#include "core/base/Slots.h"
#include "core/base/Endpoints.h"

#include <QString>
#include <memory>

namespace orvex {

class QuerySink {
public:
    virtual ~QuerySink() = default;
    // Called on the engine's threads. The calls of one group come from one thread, in
    // the order the values were produced, and a group's groupDone() comes after all of
    // its values. A sink that shows values on the window thread must therefore apply
    // each call there through a queued call (PostTo), groupDone() included, so that the
    // completion poll never sees a count before the values of that group.
    virtual void slotValue(Slot slot, const QString& value) = 0;
    virtual void groupDone() = 0;   // four times per query
};

// Starts the overview query of domain (the address text, used unchanged) and returns
// at once. The sink is kept alive until both threads have ended.
void StartOverviewQuery(const QString& domain, const Endpoints& endpoints,
                        std::shared_ptr<QuerySink> sink);

// The PageRank lookup alone on a background thread (the query start runs it for an
// empty address). Reports at most one slotValue(Slot::PageRank, v) and no groupDone().
void StartPageRankLookup(const QString& domain, const Endpoints& endpoints,
                         std::shared_ptr<QuerySink> sink);

}  // namespace orvex
