#pragma once
// SIGTERM, SIGINT and SIGHUP: `systemctl --user stop`, Ctrl+C, a closed terminal, a
// logout or a shutdown. A program ends on them only after every finished save is
// written.
//
// InstallStopSignals() sets the handlers. Until EnableOrderlyStop(), a signal ends the
// process at once, as the default would, but never inside an atomic rewrite of a file
// (the rename comes first). After EnableOrderlyStop() the first signal only notes
// itself and makes StopSignalNotifier() readable: the program's event loop sees that,
// ends its work in its own order (the saves waiting are written by
// ShutdownBackground()) and then calls EndByStopSignal(). A second signal while it
// does so ends the process at once, again only after the atomic rewrite under way.
//
// The handler is async-signal-safe: it writes one byte into a pipe (the self-pipe),
// stores into lock-free atomics and, to end, restores the default action and raises
// the signal again.
//
// A signal that was ignored when the program started (nohup) stays ignored.

#include <QString>

namespace orvex {

// Idempotent; call it early in main(), before any thread starts.
void InstallStopSignals();

// From now on the first signal waits for the program's own orderly end.
void EnableOrderlyStop();

// The file descriptor that becomes readable when a stop signal came (the read end of
// the self-pipe; -1 before InstallStopSignals()). Read it with DrainStopSignalNotifier().
int StopSignalNotifier();
void DrainStopSignalNotifier();

// The first stop signal that came (SIGTERM, SIGINT, SIGHUP), or 0.
int StopSignalReceived();

// "SIGTERM", "SIGINT", "SIGHUP"; "signal N" for any other.
QString StopSignalName(int signal);

// Ends the process by signal: the default action restored and the signal raised, so
// that the parent (a shell, systemd) sees the program ended by it. Does not return.
[[noreturn]] void EndByStopSignal(int signal);

// Held around every rewrite of a file, from the new file's creation to its rename: a
// signal that ends the process waits for the end of the rewrite.
class AtomicWriteSection {
public:
    AtomicWriteSection();
    ~AtomicWriteSection();
    AtomicWriteSection(const AtomicWriteSection&) = delete;
    AtomicWriteSection& operator=(const AtomicWriteSection&) = delete;
};

}  // namespace orvex
