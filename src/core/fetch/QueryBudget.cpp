#include "core/fetch/QueryBudget.h"

#include <QUrl>

#include <algorithm>

namespace orvex {

QueryBudget::QueryBudget(int deadlineMs, std::shared_ptr<FetchSession> session)
    : m_deadline(Clock::now() + std::chrono::milliseconds(deadlineMs < 1 ? kDefaultDeadlineMs : deadlineMs)),
      m_session(std::move(session)) {}

bool QueryBudget::expired() const {
    return Clock::now() >= m_deadline;
}

QString QueryBudget::HostKey(const QString& url) {
    const QUrl parsed(url);
    if (!parsed.isValid() || parsed.host().isEmpty()) return url;
    return parsed.host().toLower() + QLatin1Char(':') + QString::number(parsed.port(80));
}

FetchResult QueryBudget::fetch(const QString& url) {
    const QString host = HostKey(url);
    {
        std::lock_guard lock(m_mutex);
        const auto failed = m_failedHosts.constFind(host);
        if (failed != m_failedHosts.constEnd()) {
            FetchResult r;
            r.error = *failed;
            r.skipped = true;
            return r;
        }
    }
    // Rounded up, so that a fetch cut short by the deadline ends at or after it.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_deadline - Clock::now()).count();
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
    FetchResult r = FetchPage(url, options);
    if (r.ok) return r;
    if (r.error == FetchError::Timeout && cutByDeadline) {
        r.error = FetchError::Deadline;
    } else if (r.error == FetchError::ConnectFailed || r.error == FetchError::Timeout) {
        std::lock_guard lock(m_mutex);
        m_failedHosts.insert(host, r.error);
    }
    return r;
}

}  // namespace orvex
