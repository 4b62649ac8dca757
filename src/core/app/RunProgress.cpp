#include "core/app/RunProgress.h"

#include <algorithm>

#include "core/base/MessageLanguage.h"
#include "core/fetch/HostPace.h"
#include "core/workers/QueryEngine.h"

namespace orvex {
namespace {

using std::chrono::milliseconds;

// Requests of a chain: the PageRank lookup asks two pages.
int RequestsOf(const HostChain& chain) {
    int n = 0;
    for (Slot slot : chain.slots) n += slot == Slot::PageRank ? 2 : 1;
    return n;
}

QString Minutes(milliseconds ms, bool zh) {
    const long long s = (ms.count() + 999) / 1000;
    if (s < 60) return (zh ? QStringLiteral("%1 秒") : Message("%1 s")).arg(s);
    const long long m = (s + 59) / 60;
    if (m < 120) return (zh ? QStringLiteral("%1 分钟") : Message("%1 min")).arg(m);
    const long long h = m / 60;
    return (zh ? QStringLiteral("%1 小时 %2 分钟") : Message("%1 h %2 min")).arg(h).arg(m % 60);
}

}  // namespace

milliseconds PacedQueryTime(const Endpoints& endpoints) {
    milliseconds longest{0};
    for (const HostChain& chain : OverviewHostChains(endpoints)) {
        const PaceRule rule =
            PaceRuleFor(QStringLiteral("http://") + chain.host + QStringLiteral("/"));
        if (rule.off) continue;
        longest = std::max(longest, milliseconds(qint64(RequestsOf(chain)) * rule.intervalMs));
    }
    return longest;
}

RunProgress CurrentRunProgress(const QueryCycle& cycle, const Endpoints& endpoints,
                               qint64 elapsedMs) {
    RunProgress p;
    p.running = cycle.runUnderWay();
    p.done = cycle.runDone();
    p.total = std::max(cycle.runTotal(), p.done);
    p.retryRound = cycle.retryRound();
    const int left = p.total - p.done;
    const milliseconds paced = PacedQueryTime(endpoints);
    if (left <= 0)
        p.timeLeft = milliseconds(0);
    else if (paced.count() > 0)
        p.timeLeft = paced * left;
    else if (p.done > 0)
        p.timeLeft = milliseconds(elapsedMs / p.done * left);
    if (const auto wait = LongestHostWait()) {
        p.waitingFor = wait->host;
        p.waitLeft = wait->left;
        // A pause longer than the pace's estimate is part of the time left.
        if (p.timeLeft && *p.timeLeft < wait->left) p.timeLeft = wait->left;
    }
    return p;
}

QString RunProgressText(const RunProgress& p) {
    QString text = (p.retryRound ? Message("batch (retry round) %1/%2") : Message("batch %1/%2"))
                       .arg(p.done)
                       .arg(p.total);
    if (p.timeLeft) text += Message(", about %1 left").arg(Minutes(*p.timeLeft, false));
    if (!p.waitingFor.isEmpty())
        text += Message(", waiting for %1 (%2)").arg(p.waitingFor, Minutes(p.waitLeft, false));
    return text;
}

QString RunProgressTextZh(const RunProgress& p) {
    QString text = (p.retryRound ? QStringLiteral("重试 %1/%2") : QStringLiteral("%1/%2"))
                       .arg(p.done)
                       .arg(p.total);
    if (p.timeLeft) text += QStringLiteral("，按当前节奏约剩 ") + Minutes(*p.timeLeft, true);
    if (!p.waitingFor.isEmpty())
        text += QStringLiteral("，正在等待 %1（%2）").arg(p.waitingFor, Minutes(p.waitLeft, true));
    return text;
}

}  // namespace orvex
