#pragma once
// The hand-over between two starts of the window on one data directory. The running
// window listens on a local socket named after the data directory; a second start,
// finding the data directory's window lock held, connects, asks the window to come
// to the front and ends, saying so in one line.
//
// The socket lives in the user's runtime directory ($XDG_RUNTIME_DIR, or a private
// directory /tmp/orvex-UID where a session has none), never in the temporary
// directory, so two starts with different TMPDIR meet. Its name is a hash of the data
// directory's canonical path, so every spelling of one directory meets one socket.
//
// Protocol: the second start writes "raise\n"; the window answers "raised\n" after it
// has brought itself to the front, and closes the connection.

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QSocketNotifier;
class QWidget;

namespace orvex {

// The socket of dataDir's window: <runtime directory>/orvex-<16 hex digits>.sock.
// Empty, with the reason in *error, when no runtime directory can be used.
QString WindowSocketPath(const QString& dataDir, QString* error = nullptr);

// The running window's side. Listens from listen() until destroyed; every request
// runs raise on the window thread (while the event loop runs) before it is answered.
class WindowRaiseServer : public QObject {
    Q_OBJECT
public:
    WindowRaiseServer(const QString& dataDir, std::function<void()> raise,
                      QObject* parent = nullptr);
    ~WindowRaiseServer() override;

    // holdsWindowLock: this process holds the data directory's window lock, so a socket
    // left at the path by a program that died is stale and is replaced. false with the
    // reason in *error when the socket cannot be made (the window then runs without).
    bool listen(bool holdsWindowLock, QString* error = nullptr);
    QString socketPath() const { return m_path; }

private:
    void accept();
    void close();

    QString m_dataDir;
    QString m_path;
    std::function<void()> m_raise;
    int m_socket = -1;  // the listening socket, -1 while not listening
    QSocketNotifier* m_incoming = nullptr;
};

// The second start's side: asks the window running on dataDir to come to the front.
// Blocks up to about timeoutMs (the process has no window and nothing else to do); a
// window that is still starting gets that long to begin listening. Needs a
// QCoreApplication. true once the window answered; false with the reason in *error.
bool AskRunningWindowToRaise(const QString& dataDir, int timeoutMs, QString* error = nullptr);

// What a second start does when the window lock of dataDir is held elsewhere: the
// hand-over, one line on stdout (exit status 0) when the window came forward, one line
// on stderr naming the socket and the lock file (exit status 1) when it did not answer.
// Without XDG_RUNTIME_DIR (a start from cron, ssh, su), the window started in the
// desktop session listens in the session's runtime directory, /run/user/<uid>: the
// second start knocks there too, and when nobody answers it does not tell the user to
// end a window that it may only have missed.
int HandOverToRunningWindow(const QString& dataDir);

// Brings a window to the front: shown, not minimised, raised and activated; a modal
// window open over it (a companion window, a message box) comes up with it.
void BringToFront(QWidget* window);

}  // namespace orvex
