#pragma once
// The worker thread of an overview query: WorkerMain runs worker groups 1, 2 and 3 of
// the probe table one after the other; group 2 (the two Youdao probes) runs through
// Class1::RunYoudaoGroup. Each group reports its values and states, then groupDone().

#include <QString>

#include "core/base/Endpoints.h"
#include "core/probes/ProbeTable.h"
#include "core/workers/QueryEngine.h"

namespace orvex {

class Class1 {
public:
    // Worker group 2, then sink.groupDone(). Blocks (it fetches).
    void RunYoudaoGroup(const ProbeContext& context, QuerySink& sink);
    void RunYoudaoGroup(const QString& domain, const Endpoints& endpoints, QuerySink& sink);
};

// The worker's whole work for one query, on the calling (background) thread; returns
// after the third groupDone().
void WorkerMain(const ProbeContext& context, QuerySink& sink);
void WorkerMain(const QString& domain, const Endpoints& endpoints, QuerySink& sink);

// A reporter that passes values and states on to sink.
ProbeReporter ReporterFor(QuerySink& sink);

}  // namespace orvex
