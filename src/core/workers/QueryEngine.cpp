#include "core/workers/QueryEngine.h"

#include <QHash>
#include <algorithm>
#include <atomic>

#include "core/base/BackgroundThreads.h"
#include "core/fetch/QueryBudget.h"
#include "core/probes/PageRank.h"
#include "core/probes/ProbeTable.h"

namespace orvex {
namespace {

// A reporter that passes values and states on to sink.
ProbeReporter ReporterFor(QuerySink& sink) {
    return ProbeReporter{
        [&sink](Slot slot, const QString& value) { sink.slotValue(slot, value); },
        [&sink](Slot slot, const SlotStatus& status) {
            sink.slotState(slot, status.state, status.reason);
        },
    };
}

}  // namespace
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

// One request chain: the rows of one host in table order; pageRank: the lookup last.
struct Chain {
    QString host;
    std::vector<const ProbeRow*> rows;
    bool pageRank = false;
};

QString HostOf(const Endpoints& endpoints, Endpoint e) {
    return QueryBudget::HostKey(endpoints.url(e, QStringLiteral("/")));
}

std::vector<Chain> ChainsOf(const ProbeRows& table, const Endpoints& endpoints,
                            const std::optional<std::array<bool, kSlotCount>>& only) {
    std::vector<Chain> chains;
    QHash<QString, std::size_t> byHost;
    auto chainOf = [&](const QString& host) -> Chain& {
        const auto it = byHost.constFind(host);
        if (it != byHost.constEnd()) return chains[*it];
        byHost.insert(host, chains.size());
        chains.push_back(Chain{host, {}, false});
        return chains.back();
    };
    auto asked = [&](Slot slot) { return !only || (*only)[SlotIndex(slot)]; };
    // The table holds the groups in order (window, worker 1, 2, 3) and each group's
    // rows in order: the order of one host's requests.
    for (const ProbeRow& row : table)
        if (asked(row.slot)) chainOf(HostOf(endpoints, row.endpoint)).rows.push_back(&row);
    if (asked(Slot::PageRank)) chainOf(HostOf(endpoints, Endpoint::Chinaz)).pageRank = true;
    return chains;
}

// What the threads of one query share. The last thread to let go releases the sink.
struct RunningQuery final : OverviewQueryControl {
    ProbeContext context;
    std::shared_ptr<QueryBudget> budget;
    std::shared_ptr<QuerySink> sink;
    std::array<std::atomic<int>, 4> left{};  // rows (and the lookup) still to report, by group

    void stop() override { budget->cancel(); }

    void finished(ProbeGroup group) {
        // The thread that reports a group's last slot counts the group, after that
        // slot's reports: every other slot of the group was reported before its own
        // thread lowered the count.
        if (left[std::size_t(group)].fetch_sub(1) == 1) sink->groupDone();
    }
};

// The engine's threads hold the query; the caller's handle holds it only to stop it.
struct QueryHandle final : OverviewQueryControl {
    std::weak_ptr<QueryBudget> budget;
    void stop() override {
        if (auto b = budget.lock()) b->cancel();
    }
};

}  // namespace

std::vector<HostChain> OverviewHostChains(const Endpoints& endpoints) {
    std::vector<HostChain> out;
    // A retired slot sends nothing, so it is no part of a host's chain.
    const RetiredSlots retired = ActiveRetiredSlots();
    const ProbeRows table = ActiveProbeTable();  // the chains point into it
    for (const Chain& chain : ChainsOf(table, endpoints, std::nullopt)) {
        HostChain c{chain.host, {}};
        for (const ProbeRow* row : chain.rows)
            if (!retired[SlotIndex(row->slot)]) c.slots.push_back(row->slot);
        if (chain.pageRank && !retired[SlotIndex(Slot::PageRank)])
            c.slots.push_back(Slot::PageRank);
        if (!c.slots.empty()) out.push_back(std::move(c));
    }
    return out;
}

std::shared_ptr<OverviewQueryControl> StartOverviewQuery(const QString& domain,
                                                         const Endpoints& endpoints,
                                                         std::shared_ptr<QuerySink> sink) {
    return StartOverviewQuery(domain, endpoints, std::move(sink), nullptr);
}

std::shared_ptr<OverviewQueryControl> StartOverviewQuery(const QString& domain,
                                                         const Endpoints& endpoints,
                                                         std::shared_ptr<QuerySink> sink,
                                                         std::shared_ptr<FetchSession> session,
                                                         const OverviewOptions& options) {
    if (!session) session = std::make_shared<FetchSession>();
    // One budget for every thread: the deadline runs from the query start, and a host
    // that one thread found dead is not waited on by another.
    auto query = std::make_shared<RunningQuery>();
    query->budget = std::make_shared<QueryBudget>(endpoints.queryDeadlineMs, std::move(session),
                                                  options.waitOutPauses);
    query->context = ContextOf(domain, endpoints, query->budget);
    query->sink = std::move(sink);
    auto handle = std::make_shared<QueryHandle>();
    handle->budget = query->budget;

    std::vector<Chain> chains = ChainsOf(query->context.table, endpoints, options.only);
    for (const Chain& chain : chains) {
        for (const ProbeRow* row : chain.rows) ++query->left[std::size_t(row->group)];
        // The window group counts itself only after the PageRank lookup: otherwise the
        // query could complete (and a batch run start the next domain) while Label15
        // is still pending, and the lookup's late value would land in the next query.
        if (chain.pageRank) ++query->left[std::size_t(ProbeGroup::Window)];
    }
    // A group with nothing to ask (a retry of other slots) is done at once.
    for (std::size_t g = 0; g < query->left.size(); ++g)
        if (query->left[g].load() == 0) query->sink->groupDone();

    // The longest chains first: a query takes as long as its longest chain, so that one
    // should not wait for the other threads to be started.
    std::stable_sort(chains.begin(), chains.end(), [](const Chain& a, const Chain& b) {
        return a.rows.size() + (a.pageRank ? 2 : 0) > b.rows.size() + (b.pageRank ? 2 : 0);
    });
    for (Chain& chain : chains) {
        RunInBackground([query, chain = std::move(chain)]() mutable {
            const ProbeReporter report = ReporterFor(*query->sink);
            for (const ProbeRow* row : chain.rows) {
                RunProbeRow(*row, query->context, report);
                query->finished(row->group);
            }
            if (chain.pageRank) {
                ReportPageRank(query->context, *query->sink);
                query->finished(ProbeGroup::Window);
            }
            query.reset();
        });
    }
    return handle;
}

void StartPageRankLookup(const QString& domain, const Endpoints& endpoints,
                         std::shared_ptr<QuerySink> sink) {
    const auto budget =
        std::make_shared<QueryBudget>(endpoints.queryDeadlineMs, std::make_shared<FetchSession>());
    RunInBackground(
        [context = ContextOf(domain, endpoints, budget), sink = std::move(sink)]() mutable {
            ReportPageRank(context, *sink);
            sink.reset();
        });
}

}  // namespace orvex
