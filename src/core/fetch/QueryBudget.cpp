#include "core/fetch/QueryBudget.h"

#include <QUrl>
#include <algorithm>

#include "core/fetch/HostPace.h"

namespace orvex {

QueryBudget::QueryBudget(int deadlineMs, std::shared_ptr<FetchSession> session, bool waitOutPauses)
    : m_deadline(Clock::now() +
                 std::chrono::milliseconds(deadlineMs < 1 ? kDefaultDeadlineMs : deadlineMs)),
      m_session(std::move(session)),
      m_waitOutPauses(waitOutPauses) {}

QueryBudget::Clock::time_point QueryBudget::deadline() const {
    std::lock_guard lock(m_mutex);
    return m_deadline + m_extension;
}

bool QueryBudget::expired() const { return Clock::now() >= deadline(); }

void QueryBudget::cancel() {
    m_cancelled.store(true);
    WakeHostWaiters();
}

QString QueryBudget::HostKey(const QString& url) {
    const QUrl parsed(url);
    if (!parsed.isValid() || parsed.host().isEmpty()) return url;
    return parsed.host().toLower() + QLatin1Char(':') + QString::number(parsed.port(80));
}

FetchResult QueryBudget::fetch(const QString& url) {
    const QString host = HostKey(url);
    auto notSent = [](FetchError error) {
        FetchResult r;
        r.error = error;
        return r;
    };
    if (m_cancelled.load()) return notSent(FetchError::Cancelled);
    {
        std::lock_guard lock(m_mutex);
        const auto failed = m_failedHosts.constFind(host);
        if (failed != m_failedHosts.constEnd()) {
            FetchResult r;
            r.error = failed->error;
            r.proxy = failed->proxy;
            r.skipped = true;
            return r;
        }
    }
    const HostTurnOutcome turn = AwaitHostTurn(url, m_waitOutPauses, &m_cancelled);
    if (turn.waited.count() > 0) {
        std::lock_guard lock(m_mutex);
        Clock::duration& waited = m_waited[host];
        waited += turn.waited;
        m_extension = std::max(m_extension, waited);
    }
    switch (turn.turn) {
        case HostTurn::Go:
            break;
        case HostTurn::Paused: {
            FetchResult r = notSent(FetchError::Paused);
            r.pauseLeftSeconds = int(turn.pauseLeft.count());
            return r;
        }
        case HostTurn::GivenUp:
            return notSent(FetchError::GivenUp);
        case HostTurn::Cancelled:
            return notSent(FetchShutdownRequested() ? FetchError::Shutdown : FetchError::Cancelled);
    }
    // Rounded up, so that a fetch cut short by the deadline ends at or after it.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline() - Clock::now()).count();
    if (left <= 0) {
        FetchResult r;
        r.error = FetchError::Deadline;
        return r;
    }
    const int limit = FetchTimeoutMs();
    const bool cutByDeadline = left < limit;
    FetchOptions options;
    options.timeoutMs = int(std::min<long long>(left, limit));
    options.session = m_session;
    options.turnTaken = true;
    FetchResult r = FetchPage(url, options);
    if (r.ok) return r;
    if (r.error == FetchError::Timeout && cutByDeadline) {
        r.error = FetchError::Deadline;
    } else if (r.error == FetchError::ConnectFailed || r.error == FetchError::Timeout ||
               r.error == FetchError::ProxyFailed) {
        std::lock_guard lock(m_mutex);
        m_failedHosts.insert(host, HostFailure{r.error, r.proxy});
    }
    return r;
}

}  // namespace orvex
