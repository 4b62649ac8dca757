#include "core/workers/QueryEngine.h"

#include "core/fetch/QueryBudget.h"
#include "core/probes/PageRank.h"
#include "core/probes/ProbeTable.h"
#include "core/base/BackgroundThreads.h"
#include "core/workers/Class1.h"

namespace orvex {
namespace {

ProbeContext ContextOf(const QString& domain, const Endpoints& endpoints,
                       const std::shared_ptr<QueryBudget>& budget) {
    ProbeContext context;
    context.domain = domain;
    context.endpoints = endpoints;
    context.fetch = [budget](const QString& url) { return budget->fetch(url); };
    return context;
}

void ReportPageRank(const ProbeContext& context, QuerySink& sink) {
    if (context.retired[SlotIndex(Slot::PageRank)]) {
        const SlotStatus status = RetiredStatus(Slot::PageRank);
        sink.slotValue(Slot::PageRank, kRetired);
        sink.slotState(Slot::PageRank, status.state, status.reason);
        return;
    }
    const PageRankOutcome outcome =
        LookupPageRank(context.domain, context.endpoints, context.fetch, context.signatures);
    if (outcome.rank) sink.slotValue(Slot::PageRank, *outcome.rank);
    sink.slotState(Slot::PageRank, outcome.status.state, outcome.status.reason);
}

}  // namespace

void StartOverviewQuery(const QString& domain, const Endpoints& endpoints,
                        std::shared_ptr<QuerySink> sink) {
    StartOverviewQuery(domain, endpoints, std::move(sink), nullptr);
}

void StartOverviewQuery(const QString& domain, const Endpoints& endpoints,
                        std::shared_ptr<QuerySink> sink, std::shared_ptr<FetchSession> session) {
    if (!session) session = std::make_shared<FetchSession>();
    // One budget for both threads: the deadline runs from the query start, and a host
    // that one thread found dead is not waited on by the other.
    const auto budget = std::make_shared<QueryBudget>(endpoints.queryDeadlineMs, std::move(session));
    const ProbeContext context = ContextOf(domain, endpoints, budget);
    // Each thread drops its reference to the sink as soon as its work is done, so a
    // caller can tell from the sink's release that both threads have ended.
    RunInBackground([context, sink]() mutable {
        WorkerMain(context, *sink);
        sink.reset();
    });
    // The window group counts itself only after the PageRank lookup: otherwise the
    // query could complete (and a batch run start the next domain) while the PageRank is
    // still pending, and the lookup's late value would land in the next query.
    RunInBackground([context, sink = std::move(sink)]() mutable {
        RunProbeGroup(ProbeGroup::Window, context, ReporterFor(*sink));
        ReportPageRank(context, *sink);
        sink->groupDone();
        sink.reset();
    });
}

void StartPageRankLookup(const QString& domain, const Endpoints& endpoints,
                         std::shared_ptr<QuerySink> sink) {
    const auto budget = std::make_shared<QueryBudget>(endpoints.queryDeadlineMs, std::make_shared<FetchSession>());
    RunInBackground([context = ContextOf(domain, endpoints, budget), sink = std::move(sink)]() mutable {
        ReportPageRank(context, *sink);
        sink.reset();
    });
}

}  // namespace orvex
