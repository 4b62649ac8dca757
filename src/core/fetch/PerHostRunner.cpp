#include "core/fetch/PerHostRunner.h"

#include <QStringList>
#include <thread>

namespace orvex {

void PerHostRunner::add(const QString& hostKey, std::function<void()> step) {
    for (Chain& c : m_chains) {
        if (c.host == hostKey) {
            c.steps.push_back(std::move(step));
            return;
        }
    }
    m_chains.push_back({hostKey, {std::move(step)}});
}

QStringList PerHostRunner::hosts() const {
    QStringList out;
    for (const Chain& c : m_chains) out.append(c.host);
    return out;
}

void PerHostRunner::run() {
    std::vector<Chain> chains = std::move(m_chains);
    m_chains.clear();
    if (chains.empty()) return;
    const auto runChain = [](const Chain& c) {
        for (const auto& step : c.steps) step();
    };
    // The others are joined before run() returns, so no thread outlives the work; a
    // program that ends meanwhile ends their fetches, which lets them finish at once.
    std::vector<std::thread> others;
    others.reserve(chains.size() - 1);
    for (std::size_t i = 1; i < chains.size(); ++i)
        others.emplace_back(runChain, std::cref(chains[i]));
    runChain(chains.front());
    for (std::thread& t : others) t.join();
}

}  // namespace orvex
