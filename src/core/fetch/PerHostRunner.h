#pragma once
// Work for several hosts at once: the steps of one host run one after another, in the
// order they were added, while the steps of different hosts run side by side. A query
// that asks two engines thus waits as long as its longest chain of one host's pages,
// and no host ever gets two requests of it at once.
//
// Threads: run() runs the first host's steps on the calling thread and every other
// host's on a thread of its own, and returns when every step has run. Steps of
// different hosts run at the same time, so what they share must be guarded by the
// caller. Blocks: background threads only (the steps fetch).

#include <QString>
#include <functional>
#include <vector>

namespace orvex {

class PerHostRunner {
public:
    // hostKey tells hosts apart (QueryBudget::HostKey of one of its addresses).
    void add(const QString& hostKey, std::function<void()> step);

    // Every step added so far, then the runner is empty again.
    void run();

    // The hosts in the order their first step was added (for tests).
    QStringList hosts() const;

private:
    struct Chain {
        QString host;
        std::vector<std::function<void()>> steps;
    };
    std::vector<Chain> m_chains;
};

}  // namespace orvex
