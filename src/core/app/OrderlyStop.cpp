#include "core/app/OrderlyStop.h"

#include <QSocketNotifier>
#include <QTimer>

#include "core/base/MessageLanguage.h"
#include "core/base/StopSignals.h"
#include "core/history/HistoryFile.h"

namespace orvex {

StopSignalWatcher::StopSignalWatcher(std::function<void(int)> action, QObject* parent)
    : QObject(parent), m_action(std::move(action)) {
    InstallStopSignals();
    const int fd = StopSignalNotifier();
    if (fd >= 0) {
        m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] {
            DrainStopSignalNotifier();
            fire();
        });
    }
    EnableOrderlyStop();
    // A signal noted before the watcher existed (the program was in its orderly end
    // already, or between two watchers) is not written to the pipe again.
    if (StopSignalReceived() != 0) QTimer::singleShot(0, this, [this] { fire(); });
}

StopSignalWatcher::~StopSignalWatcher() = default;

void StopSignalWatcher::fire() {
    if (m_fired) return;
    m_fired = true;
    if (m_notifier) m_notifier->setEnabled(false);
    if (m_action) m_action(StopSignalReceived());
}

QString OrderlyStopReport(const QString& program, int signal) {
    const HistorySaveCounts counts = CountHistorySaves();
    if (counts.failed == 0)
        return Message("%1: %2: every finished save written (%3 of %4) before ending")
            .arg(program, StopSignalName(signal))
            .arg(counts.written)
            .arg(counts.queued);
    return Message("%1: %2: %3 of %4 finished saves written before ending; %5 could not be written")
        .arg(program, StopSignalName(signal))
        .arg(counts.written)
        .arg(counts.queued)
        .arg(counts.failed);
}

}  // namespace orvex
