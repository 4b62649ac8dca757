#include "core/workers/CollectingSink.h"

#include <chrono>

namespace orvex {

class CollectingSink::Handle : public QuerySink {
public:
    explicit Handle(std::shared_ptr<CollectingSink> target) : m_target(std::move(target)) {}
    ~Handle() override { m_target->handleReleased(); }
    void slotValue(Slot slot, const QString& value) override { m_target->slotValue(slot, value); }
    void groupDone() override { m_target->groupDone(); }
    void slotState(Slot slot, ProbeState state, const QString& reason) override {
        m_target->slotState(slot, state, reason);
    }

private:
    std::shared_ptr<CollectingSink> m_target;
};

SiteMetrics CollectingSink::InitialMetrics() {
    SiteMetrics m;
    m.fill(kPending);
    return m;
}

void CollectingSink::slotValue(Slot slot, const QString& value) {
    std::lock_guard lock(m_mutex);
    m_events.push_back(Event{false, slot, value, std::this_thread::get_id()});
    m_metrics[SlotIndex(slot)] = value;
    m_changed.notify_all();
}

void CollectingSink::groupDone() {
    std::lock_guard lock(m_mutex);
    m_events.push_back(Event{true, Slot::ChinaRank, QString(), std::this_thread::get_id()});
    ++m_groups;
    m_changed.notify_all();
}

void CollectingSink::slotState(Slot slot, ProbeState state, const QString& reason) {
    std::lock_guard lock(m_mutex);
    const SlotStatus status{state, reason};
    m_stateEvents.push_back(StateEvent{slot, status, std::this_thread::get_id()});
    m_states[SlotIndex(slot)] = status;
    m_changed.notify_all();
}

std::array<SlotStatus, kSlotCount> CollectingSink::states() const {
    std::lock_guard lock(m_mutex);
    return m_states;
}

SlotStatus CollectingSink::state(Slot slot) const {
    std::lock_guard lock(m_mutex);
    return m_states[SlotIndex(slot)];
}

std::vector<CollectingSink::StateEvent> CollectingSink::stateEvents() const {
    std::lock_guard lock(m_mutex);
    return m_stateEvents;
}

std::vector<CollectingSink::Event> CollectingSink::events() const {
    std::lock_guard lock(m_mutex);
    return m_events;
}

SiteMetrics CollectingSink::metrics() const {
    std::lock_guard lock(m_mutex);
    return m_metrics;
}

int CollectingSink::groupsDone() const {
    std::lock_guard lock(m_mutex);
    return m_groups;
}

namespace {

template <typename Pred>
bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, int timeoutMs,
             Pred pred) {
    if (timeoutMs < 0) {
        cv.wait(lock, pred);
        return true;
    }
    return cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), pred);
}

}  // namespace

bool CollectingSink::waitForGroups(int n, int timeoutMs) {
    std::unique_lock lock(m_mutex);
    return WaitFor(m_changed, lock, timeoutMs, [&] { return m_groups >= n; });
}

std::shared_ptr<QuerySink> CollectingSink::engineHandle() {
    {
        std::lock_guard lock(m_mutex);
        ++m_handles;
    }
    return std::make_shared<Handle>(shared_from_this());
}

void CollectingSink::handleReleased() {
    std::lock_guard lock(m_mutex);
    --m_handles;
    m_changed.notify_all();
}

bool CollectingSink::waitForRelease(int timeoutMs) {
    std::unique_lock lock(m_mutex);
    return WaitFor(m_changed, lock, timeoutMs, [&] { return m_handles == 0; });
}

}  // namespace orvex
