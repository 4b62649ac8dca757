#pragma once
// The query and batch commands run the window's query cycle (QueryCycle) on a freshly
// started program: the same start rules, completion, save and batch advance. The CLI
// may block, so it waits in a local event loop until the cycle has settled.

#include "cli/Cli.h"
#include "core/app/QueryCycle.h"

#include <QStringList>

#include <functional>
#include <vector>

namespace orvex::cli {

struct CycleRun {
    // Completed queries and passed-over empty entries, in the order they ended.
    std::vector<QueryOutcome> outcomes;
    SiteMetrics shown;          // the slots as shown once the cycle settled
    QStringList unsavedDomains; // domains whose day line could not be written
};

// Makes the cycle over the data directory (auto-save as given; the saved list loaded as
// at start-up), calls begin with it and runs the event loop until nothing is under way.
CycleRun RunQueryCycle(const Invocation& inv, bool autoSave, const std::function<void(QueryCycle&)>& begin);

// Prints the message of an auto-save that could not be written (stderr).
void ReportUnsaved(const Invocation& inv, const QString& domain);

}  // namespace orvex::cli
