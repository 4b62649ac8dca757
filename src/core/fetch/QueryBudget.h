#pragma once
// The waiting one overview query may do. A host that could not be reached or timed
// out is not asked again in the same query: its later fetches fail at once with that
// reason. And the query has an overall deadline: no fetch waits beyond it, and every
// fetch after it fails at once. So a query with every engine hanging ends in about the
// deadline, and one engine that is down costs one time limit, not one per probe.
//
// Each fetch first waits for its host's turn (HostPace.h). That wait is not the
// engines' fault, so it moves the deadline back: by the longest time any one host's
// requests have waited so far.
//
// Thread-safe: every thread of a query fetches through one budget.

#include <QHash>
#include <QString>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

#include "core/fetch/Fetch.h"

namespace orvex {

class QueryBudget {
public:
    using Clock = std::chrono::steady_clock;

    inline static constexpr int kDefaultDeadlineMs = 60000;

    // The deadline runs from now; deadlineMs < 1 means kDefaultDeadlineMs. The session
    // (may be nullptr) keeps the cookies of every fetch made through this budget.
    QueryBudget(int deadlineMs, std::shared_ptr<FetchSession> session, bool waitOutPauses = false);

    // One fetch of url (FetchPage), bounded by the fetch time limit and the deadline.
    // Without a request: error Deadline once the deadline has passed; skipped = true and
    // the host's first error when that host could not be reached or timed out earlier.
    // A fetch cut short by the deadline reports Deadline. Blocks: background threads only.
    FetchResult fetch(const QString& url);

    bool expired() const;
    // Stops the query: waits for a turn end at once, and every later fetch fails
    // (Cancelled) without a request. A request already sent runs to its end.
    void cancel();
    bool cancelled() const { return m_cancelled.load(); }
    const std::shared_ptr<FetchSession>& session() const { return m_session; }

    // "host:port" of url as hosts are told apart here (port 80 when none is written).
    static QString HostKey(const QString& url);

private:
    Clock::time_point deadline() const;

    const Clock::time_point m_deadline;
    const std::shared_ptr<FetchSession> m_session;
    const bool m_waitOutPauses;
    std::atomic<bool> m_cancelled{false};
    mutable std::mutex m_mutex;
    struct HostFailure {
        FetchError error;
        QString proxy;  // the proxy that failed, when it was one
    };
    QHash<QString, HostFailure> m_failedHosts;
    QHash<QString, Clock::duration> m_waited;  // per host: time spent waiting for turns
    Clock::duration m_extension{0};            // the longest of them
};

}  // namespace orvex
