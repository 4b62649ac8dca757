#pragma once
// The probe table of the overview query: for each of the 17 count-probe slots, which
// page is requested, which markers frame the value, which group runs it and in which
// order, and whether the Baidu fallback applies. The groups walk this table; the
// links read their paths from it, so a request path is written down only here.
//
// The PageRank slot (Label15) has no row: it has a lookup of its own (PageRank.h).

#include "core/base/Slots.h"
#include "core/base/Endpoints.h"
#include "core/fetch/ProbeCount.h"
#include "core/probes/VerificationSignatures.h"

#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <functional>
#include <vector>

namespace orvex {

// The four probe groups of one query, in the order the worker runs its three.
enum class ProbeGroup : int { Window, Worker1, Worker2, Worker3 };

struct ProbeRow {
    ProbeGroup group;
    int order;               // 1-based position inside its group
    Slot slot;
    Endpoint endpoint;
    QStringView path;        // path and query after the host, up to the domain
    QStringView start;       // never empty
    QStringView end;         // may be empty: the value runs to the next start or the end
    QStringView fallbackStart = {};   // empty: no fallback probe
    QStringView fallbackEnd = {};

    bool hasFallback() const { return !fallbackStart.isEmpty(); }
};

inline constexpr std::size_t kProbeRowCount = 17;

// All rows, grouped (window, worker 1, worker 2, worker 3) and in order inside each group.
const std::array<ProbeRow, kProbeRowCount>& OverviewProbeTable();

// The rows of one group, in their order.
std::vector<const ProbeRow*> GroupRows(ProbeGroup group);

// The row that fills slot; nullptr for Label15.
const ProbeRow* FindProbeRow(Slot slot);

// "http://" + host of the row's endpoint + its path: what ProbeCount puts before the domain.
QString ProbePrefix(const ProbeRow& row, const Endpoints& endpoints);

// What the probes of one query share: the domain, the hosts, how pages are fetched
// (the query's budget) and the verification signatures of every endpoint.
struct ProbeContext {
    QString domain;
    Endpoints endpoints;
    PageFetcher fetch;             // empty: FetchPage, no budget
    SignatureTable signatures = ActiveSignatures();
};

// Where a group's results go: each value as soon as it is cut, and the state of each
// slot once its last value has been reported.
struct ProbeReporter {
    std::function<void(Slot, const QString&)> value;
    std::function<void(Slot, const SlotStatus&)> state;   // may be empty
};

// The service behind a row, as the verdict names it and with its signatures.
PageService ProbeService(Endpoint endpoint, const SignatureTable& signatures);

// Runs the rows of one group one after the other, one request per row, and reports
// each value as soon as it is cut, then that slot's state. For a row with a fallback,
// the first value is reported; when it is exactly "X", the fallback pair is cut out of
// the same page and its value is reported for the same slot as well, and the state is
// the fallback's. Blocks (it fetches): background threads only. Never fails; a probe
// that finds nothing reports "X".
void RunProbeGroup(ProbeGroup group, const ProbeContext& context, const ProbeReporter& report);

// The same with FetchPage, the active signatures and values only.
void RunProbeGroup(ProbeGroup group, const QString& domain, const Endpoints& endpoints,
                   const std::function<void(Slot, const QString&)>& report);

}  // namespace orvex
