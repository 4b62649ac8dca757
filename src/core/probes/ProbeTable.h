#pragma once
// The probe table of the overview query: for each of the count-probe slots, which
// page is requested, which markers frame the value, which group runs it and in which
// order, and whether the Baidu fallback applies. The groups walk this table; the
// links read their paths from it, so a request path is written down only here.
//
// Two tables: the built-in one (compiled in, never changed) and the active one, which
// is the built-in table with the rows a user amended in probes.ini (ProbesIni.h). A
// query takes the active table when it starts; the links follow it too.
//
// The PageRank slot has no row: it has a lookup of its own (PageRank.h).
//
// Beside the rows, the slots that send no request at all (retired): the services that
// are gone, and the slots probes.ini retires or brings back.

#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "core/base/Endpoints.h"
#include "core/base/EngineTable.h"
#include "core/fetch/CountPattern.h"
#include "core/fetch/ProbeCount.h"
#include "core/probes/VerificationSignatures.h"

namespace orvex {

// The four probe groups of one query, in the order the worker runs its three.
enum class ProbeGroup : int { Window, Worker1, Worker2, Worker3 };

// Where a row of the active table comes from.
enum class ProbeSource { BuiltIn, ProbesIni };

struct ProbeRow {
    ProbeGroup group;
    int order;  // 1-based position inside its group
    Slot slot;
    Endpoint endpoint;
    QString path;           // path and query after the host, up to the domain
    QString start;          // never empty
    QString end;            // may be empty: the value runs to the next start or the end
    QString fallbackStart;  // empty: no fallback probe
    QString fallbackEnd;
    ProbeSource source = ProbeSource::BuiltIn;
    // Count patterns (CountPattern.h), tried in order before the markers; each valid.
    QStringList patterns = {};

    bool hasFallback() const { return !fallbackStart.isEmpty(); }
    friend bool operator==(const ProbeRow&, const ProbeRow&) = default;
};

// A row for every slot but the PageRank's.
inline constexpr std::size_t kProbeRowCount = kSlotCount - 1;
using ProbeRows = std::array<ProbeRow, kProbeRowCount>;

// Which slots send no request: true for a retired slot.
using RetiredSlots = std::array<bool, kSlotCount>;
// The services that are gone (EngineTable.h's retired sentences).
RetiredSlots BuiltInRetiredSlots();
// The retired slots of the process: the built-in ones until SetActiveRetiredSlots;
// thread-safe.
RetiredSlots ActiveRetiredSlots();
void SetActiveRetiredSlots(const RetiredSlots& retired);
// What a retired slot shows: "停用", the state retired and why (the service's end, or
// probes.ini).
SlotStatus RetiredStatus(Slot slot);

// The built-in rows, grouped (window, worker 1, worker 2, worker 3) and in order inside
// each group. Every table keeps this shape: a user amends a row's page and markers,
// never its slot, group or order.
const ProbeRows& OverviewProbeTable();

// The table the probes use: the built-in one until SetActiveProbeTable. A copy (the
// texts are shared, so it is cheap); thread-safe.
ProbeRows ActiveProbeTable();
// Installs the active table for the process (at start, from probes.ini). Queries that
// already run keep the table they started with.
void SetActiveProbeTable(const ProbeRows& table);

// The rows of one group of a table (the built-in one by default), in their order.
std::vector<const ProbeRow*> GroupRows(const ProbeRows& table, ProbeGroup group);
std::vector<const ProbeRow*> GroupRows(ProbeGroup group);

// The row that fills slot in a table (the built-in one by default); nullptr for the
// PageRank.
const ProbeRow* FindProbeRow(const ProbeRows& table, Slot slot);
const ProbeRow* FindProbeRow(Slot slot);

// "probes.ini" or "built-in": the names orvex-cli probes prints.
QString ProbeSourceName(ProbeSource source);

// "http://" + host of the row's endpoint + its path: what ProbeCount puts before the domain.
QString ProbePrefix(const ProbeRow& row, const Endpoints& endpoints);

// The built-in count patterns of a slot, by its key ("baidu_indexed"): the wordings
// today's result pages print. Empty for the slots that keep their markers alone.
QStringList BuiltInPatterns(QStringView slotKey);

// What the probes of one query share: the domain, the hosts, how pages are fetched
// (the query's budget), the verification signatures of every endpoint and the rows.
struct ProbeContext {
    QString domain;
    Endpoints endpoints;
    PageFetcher fetch;  // empty: FetchPage, no budget
    SignatureTable signatures = ActiveSignatures();
    ProbeRows table = ActiveProbeTable();
    RetiredSlots retired = ActiveRetiredSlots();
    bool propose = false;  // readings of slots that are not ok carry proposals
};

// Everything one row's probe saw: the page as read (its body dropped), the cut of each
// marker pair tried, and what the slot shows. What orvex-cli doctor shows.
struct ProbeReading {
    Slot slot = Slot::ChinaRank;
    ProbePage page;
    ProbeOutcome first;                    // the row's start and end markers
    std::optional<ProbeOutcome> fallback;  // the fallback pair, when it was tried
    QString value = kNotFound;             // what the slot shows
    SlotStatus status;                     // its state and reason
    QString rule;     // "pattern 1", "markers", "fallback"; "" when none read it
    QString digits;   // the figure read; "" when none
    QString context;  // visible text around the figure, or the first count word
    std::vector<PatternProposal> proposals;  // when asked for and the slot is not ok
    // The marker pair the doctor shows: the fallback's when it was tried.
    const ProbeOutcome& shown() const { return fallback ? *fallback : first; }
};

// One row's reading of a page already fetched: the verification signatures first (a
// refused page is never read for a figure), then the row's patterns in order on the
// visible text, then its markers, then its fallback pair; a figure only when a number
// was read whole. Pure; any thread.
ProbeReading ReadSlot(const ProbeRow& row, ProbePage page, const PageService& service,
                      bool propose = false);

// Where a group's results go: each value as soon as it is cut, and the state of each
// slot once its last value has been reported.
struct ProbeReporter {
    std::function<void(Slot, const QString&)> value;
    std::function<void(Slot, const SlotStatus&)> state = {};  // may be empty
    std::function<void(const ProbeReading&)> reading = {};    // may be empty
};

// The service behind a row, as the verdict names it and with its signatures.
PageService ProbeService(Endpoint endpoint, const SignatureTable& signatures);

// Runs the rows of one group of context.table one after the other, one request per
// row, and reports each value as soon as it is cut, then that slot's state, then what
// the probe saw. A retired slot sends nothing: it reports "停用" and RetiredStatus. For a row with
// a fallback, the first value is reported; when it is exactly "X", the fallback pair is cut out of
// the same page and its value is reported for the same slot as well, and the state is the
// fallback's. Blocks (it fetches): background threads only. Never fails; a probe that finds nothing
// reports "X".
void RunProbeGroup(ProbeGroup group, const ProbeContext& context, const ProbeReporter& report);
// One row of it: the same request, values, state and reading. A refusal (a verification
// page, a 403) is told to the host's pace (HostPace.h), which pauses that host.
void RunProbeRow(const ProbeRow& row, const ProbeContext& context, const ProbeReporter& report);

// The same with FetchPage, the active signatures and table, and values only.
void RunProbeGroup(ProbeGroup group, const QString& domain, const Endpoints& endpoints,
                   const std::function<void(Slot, const QString&)>& report);

}  // namespace orvex
