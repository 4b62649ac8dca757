#pragma once
// How far a batch run is and what it waits for, for the window's progress bar and
// orvex-cli's progress line: done of total queries, the time left at the current pace,
// and which host a request waits for right now.
//
// Threads: the cycle's thread (it reads the cycle); never blocks.

#include <QString>
#include <chrono>
#include <optional>

#include "core/app/QueryCycle.h"
#include "core/base/Endpoints.h"

namespace orvex {

struct RunProgress {
    bool running = false;  // a batch run (or its retry round) is under way
    int done = 0;
    int total = 0;
    bool retryRound = false;
    std::optional<std::chrono::milliseconds> timeLeft;  // nullopt: not known yet
    QString waitingFor;                                 // a [hosts] key, or host:port; "" when none
    std::chrono::milliseconds waitLeft{0};
};

// The shortest time one query takes at the installed pace once the bursts are spent:
// of every host, its requests per query times its interval; 0 when nothing is paced.
std::chrono::milliseconds PacedQueryTime(const Endpoints& endpoints);

// The run of cycle now; elapsedMs: since the run began (it stands in for the pace
// when nothing is paced).
RunProgress CurrentRunProgress(const QueryCycle& cycle, const Endpoints& endpoints,
                               qint64 elapsedMs);

// "batch 3/100, about 5 min left, waiting for baidu (2 s)" for the terminal, in the
// messages' language (MessageLanguage.h)
QString RunProgressText(const RunProgress& progress);
// "3/100，约剩 5 分钟，正在等待 baidu（2 秒）" for the window's progress caption
QString RunProgressTextZh(const RunProgress& progress);

}  // namespace orvex
