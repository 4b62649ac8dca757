#pragma once
// The query and batch commands run the window's query cycle (QueryCycle) on a freshly
// started program: the same start rules, completion, save and batch advance. The CLI
// may block, so it waits in a local event loop until the cycle has settled.

#include <QStringList>
#include <functional>
#include <vector>

#include "cli/Cli.h"
#include "core/app/QueryCycle.h"

namespace orvex::cli {

// The exit status of a query that learned nothing (no slot ok), and of a batch run
// with such a query: a cron job tells an outage from data by it.
inline constexpr int kNothingLearned = 3;

struct CycleRun {
    // Completed queries and passed-over empty entries, in the order they ended (not
    // kept when the caller takes each one as it ends).
    std::vector<QueryOutcome> outcomes;
    int stoppedBySignal =
        0;                   // the stop signal that ended the run (SIGTERM, SIGINT, SIGHUP), else 0
    SiteMetrics shown;       // the slots as shown once the cycle settled
    SlotStates shownStates;  // and why
    std::vector<SaveOutcome> saves;  // every auto-save, in the order they ended
};

// What a run tells its caller while it goes on (each may be empty).
struct CycleRunHooks {
    // Each completed query and passed-over entry as it ends; when set, CycleRun::outcomes
    // stays empty, so a long list costs no memory.
    std::function<void(const QueryOutcome&)> outcome;
    // Every half second while the run goes on.
    std::function<void(const QueryCycle&)> tick;
};

// Makes the cycle over the data directory (auto-save as given; the saved list loaded as
// at start-up), calls begin with it and runs the event loop until nothing is under way.
CycleRun RunQueryCycle(const Invocation& inv, bool autoSave,
                       const std::function<void(QueryCycle&)>& begin,
                       const CycleRunHooks& hooks = {});

// One warning line on stderr per service that refused or could not be read in the
// query of domain ("orvex-cli: warning: a.example: 百度拒绝了请求（安全验证） (baidu_indexed, …)").
void WarnTroubles(const QString& domain, const SlotStates& states);

// Prints what became of the saves that were not written (stderr): a query that
// learned nothing, a file that could not be read or written. Returns kFileError when a
// save failed, else kOk.
int ReportSaves(const Invocation& inv, const CycleRun& run);

}  // namespace orvex::cli
