#include "core/workers/QueryEngine.h"

#include "core/probes/PageRank.h"
#include "core/probes/ProbeTable.h"
#include "core/base/BackgroundThreads.h"
#include "core/workers/Class1.h"

namespace orvex {
namespace {

void ReportPageRank(const QString& domain, const Endpoints& endpoints, QuerySink& sink) {
    if (std::optional<QString> rank = LookupPageRank(domain, endpoints))
        sink.slotValue(Slot::PageRank, *rank);
}

}  // namespace

void StartOverviewQuery(const QString& domain, const Endpoints& endpoints,
                        std::shared_ptr<QuerySink> sink) {
    // Each thread drops its reference to the sink as soon as its work is done, so a
    // caller can tell from the sink's release that both threads have ended.
    RunInBackground([domain, endpoints, sink]() mutable {
        WorkerMain(domain, endpoints, *sink);
        sink.reset();
    });
    // The window group counts itself only after the PageRank lookup: otherwise the
    // query could complete (and a batch run start the next domain) while Label15 is
    // still pending, and the lookup's late value would land in the next query.
    RunInBackground([domain, endpoints, sink = std::move(sink)]() mutable {
        RunProbeGroup(ProbeGroup::Window, domain, endpoints,
                      [&sink](Slot slot, const QString& value) { sink->slotValue(slot, value); });
        ReportPageRank(domain, endpoints, *sink);
        sink->groupDone();
        sink.reset();
    });
}

void StartPageRankLookup(const QString& domain, const Endpoints& endpoints,
                         std::shared_ptr<QuerySink> sink) {
    RunInBackground([domain, endpoints, sink = std::move(sink)]() mutable {
        ReportPageRank(domain, endpoints, *sink);
        sink.reset();
    });
}

}  // namespace orvex
