#pragma once
// What a user needs to mend a row of the probe table: every probe of the overview run
// once against the real pages, with the page's address, HTTP status, size and declared
// character set, whether each marker was found, and the state, reason and value the
// query would show. orvex-cli doctor prints it.
//
// The probes run as a query runs them: the window group on one thread, the three worker
// groups one after the other on another, one request per page, one budget and one set
// of cookies for all. The PageRank lookup is not a row of the table and does not run.

#include <QString>
#include <vector>

#include "core/base/Endpoints.h"
#include "core/probes/ProbeTable.h"

namespace orvex {

struct ProbeDiagnosis {
    ProbeRow row;          // the row as it ran (of the active table)
    ProbeReading reading;  // what it saw
};

// The 17 rows of context.table, in SiteMetrics order (the PageRank slot has none).
// context.fetch empty: one QueryBudget of endpoints.queryDeadlineMs with cookies of its
// own. Blocks until every probe has ended: never on the window thread.
std::vector<ProbeDiagnosis> DiagnoseProbes(const ProbeContext& context);

}  // namespace orvex
