#pragma once
// The alerts of orvex-cli batch --save (notify.ini): after the run's saves, the rules
// are judged on the history, and one digest of what fired and was not told before goes
// to every channel. A channel that fails is told on stderr; the saves are done whatever
// becomes of it.

#include <vector>

#include "cli/Cli.h"
#include "cli/CycleRun.h"
#include "core/notify/Alerts.h"

namespace orvex::cli {

// kOk, kAlertFailed when a channel did not take the digest, kFileError when the state of
// what was told could not be read or written (then nothing is sent).
// domains: every completed query of the run with its slot states (its saved flag is
// filled in here from the run's saves).
int SendRunAlerts(const Invocation& inv, const CycleRun& run, std::vector<RunDomain> domains);

}  // namespace orvex::cli
