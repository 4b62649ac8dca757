#pragma once
// The orderly end on a stop signal (see core/base/StopSignals.h), for a program with an
// event loop: the window, and orvex-cli while its query cycle runs.
//
// A StopSignalWatcher turns the first SIGTERM, SIGINT or SIGHUP into a call of its
// action on the thread that made it, from that thread's event loop. The action ends
// the program's work; the program then calls ShutdownBackground() (every save that
// waits is written), prints OrderlyStopReport() on stderr and ends with
// EndByStopSignal().

#include <QObject>
#include <QString>
#include <functional>

class QSocketNotifier;

namespace orvex {

class StopSignalWatcher final : public QObject {
public:
    // Installs the handlers when that has not been done, and makes the first signal
    // wait for the program from now on. A signal that came before is acted on at once
    // (from the event loop).
    explicit StopSignalWatcher(std::function<void(int signal)> action, QObject* parent = nullptr);
    ~StopSignalWatcher() override;

private:
    void fire();

    std::function<void(int)> m_action;
    QSocketNotifier* m_notifier = nullptr;
    bool m_fired = false;
};

// "orvex-cli: SIGTERM: every finished save written (12 of 12) before ending", from the
// counts of HistorySaves; a save that could not be written is counted apart.
QString OrderlyStopReport(const QString& program, int signal);

}  // namespace orvex
