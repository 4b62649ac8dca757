#pragma once
// How politely each host is asked, for everything one process sends: the window's
// queries, a batch run, the detail and weight queries, orvex-cli. Keyed by "host:port"
// as QueryBudget::HostKey writes it.
//
// Pacing: a host gets a burst of requests at once, then at most one request per
// interval, each interval drawn at random between 0.8 and 1.2 times the rule's, so the
// requests keep the rule's rate on average and never bunch up. The state of a host
// (what is left of its burst, when its next request may go) lasts as long as the
// process, so a batch keeps its pace from one query to the next.
//
// Refusals: a host that refused (HTTP 429, a verification page) is paused: for its
// Retry-After when it sent one, else for 30 s, 2 min, then 10 min (the cap, also of a
// longer Retry-After). While it is paused, a request to it is not sent (Paused) unless
// the caller waits the pause out. A host refused twice in one run is left for the rest
// of that run (GivenUp); BeginPaceRun() starts a new run.
//
// Nothing is paced or paused until InstallHostPolicy() has been called (the programs
// do it at start from endpoints.ini); a host whose rule is "off" is never paced,
// paused or given up.
//
// Thread-safe. The waits block: background threads only.

#include <QString>
#include <atomic>
#include <chrono>
#include <optional>

#include "core/base/Endpoints.h"

namespace orvex {

// The rules of every host of endpoints and the default of every other host (pace and
// proxy), for the process. Replaces the rules installed before; the state of each host
// (its burst, its pause) is kept.
void InstallHostPolicy(const Endpoints& endpoints);
// Back to no pacing, no pauses and the proxy variables only, every host's state dropped
// (for tests).
void ClearHostPolicy();

// The pace rule of the host of url (the default's for a host of no endpoint; "off"
// when no policy is installed).
PaceRule PaceRuleFor(const QString& url);

enum class HostTurn {
    Go,         // the request may be sent now
    Paused,     // not sent: the host refused and its pause runs
    GivenUp,    // not sent: the host refused twice in this run
    Cancelled,  // not sent: the caller's flag was raised (or the program is ending)
};

struct HostTurnOutcome {
    HostTurn turn = HostTurn::Go;
    std::chrono::milliseconds waited{0};  // time spent waiting for the turn
    std::chrono::seconds pauseLeft{0};    // Paused: how long the pause still runs
};

// Waits for the turn of url's host: at once within its burst, else until its next
// request may go. A paused host answers Paused at once, or with waitOutPause, after its
// pause. cancelled (may be nullptr) ends the wait at once when it is raised together
// with WakeHostWaiters(). Blocks: background threads only.
HostTurnOutcome AwaitHostTurn(const QString& url, bool waitOutPause = false,
                              const std::atomic<bool>* cancelled = nullptr);

// The host of url refused a request: it is paused (retryAfter: the Retry-After header
// as sent, seconds or empty), and left for the run when this is its second refusal.
void ReportHostRefusal(const QString& url, const QString& retryAfter);

// A new run: every host may be asked again (the pauses that run keep running).
void BeginPaceRun();

// Wakes every wait, for a raised cancel flag.
void WakeHostWaiters();

// The host that a waiting request waits for longest right now: its [hosts] key (or
// host:port) and how long it still waits. nullopt when no request waits.
struct HostWaitNow {
    QString host;
    std::chrono::milliseconds left{0};
};
std::optional<HostWaitNow> LongestHostWait();

// The proxy of a request to url: the [proxy] setting of its host, else the default one,
// else the standard variables (http_proxy for http, https_proxy or HTTPS_PROXY for
// https, then all_proxy or ALL_PROXY; not for a host that no_proxy or NO_PROXY names:
// "*", a name, a domain suffix, an address). "" for none.
QString ProxyFor(const QString& url);
// The proxy as a reason may name it: without user and password.
QString ProxyDisplayName(const QString& proxy);
// Whether no_proxy's list (comma-separated) names host.
bool NoProxyMatches(const QString& noProxyList, const QString& host);

}  // namespace orvex
