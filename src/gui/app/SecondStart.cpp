#include "gui/app/SecondStart.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>
#include <QWidget>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/app/InstanceLock.h"
#include "core/base/MessageLanguage.h"

namespace orvex {
namespace {

constexpr char kRequest[] = "raise\n";
constexpr char kAnswer[] = "raised\n";

// A directory only this user may enter: made with mode 0700 when missing; refused when
// it is a link, another user's, or open to others (someone could put a socket of
// their own there).
bool usablePrivateDirectory(const QString& path, bool make, QString* why) {
    const QByteArray name = QFile::encodeName(path);
    if (make && ::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
        *why = path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0) {
        *why = path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) {
        *why = path + QStringLiteral(": not a private directory of this user");
        return false;
    }
    return true;
}

QString fallbackRuntimeDirectory() {
    return QStringLiteral("/tmp/orvex-") + QString::number(::getuid());
}

QString systemError(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

// The address of a socket at path; false when the path does not fit.
bool socketAddress(const QString& path, sockaddr_un* address) {
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty() || name.size() >= qsizetype(sizeof(address->sun_path))) return false;
    *address = sockaddr_un{};
    address->sun_family = AF_UNIX;
    std::memcpy(address->sun_path, name.constData(), std::size_t(name.size()));
    return true;
}

bool fitsASocketAddress(const QString& path) {
    sockaddr_un address;
    return socketAddress(path, &address);
}

int newStreamSocket() { return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0); }

// One connection to the window: a line is read, "raise\n" is answered once the window
// is in front, and the connection is closed. A peer that sends anything else, more
// than a line's worth without an end, or hangs up, is closed without an answer.
class RaiseRequest final : public QObject {
public:
    RaiseRequest(int fd, const std::function<void()>& raise, QObject* parent)
        : QObject(parent),
          m_fd(fd),
          m_raise(raise),
          m_readable(new QSocketNotifier(fd, QSocketNotifier::Read, this)) {
        connect(m_readable, &QSocketNotifier::activated, this, &RaiseRequest::read);
    }
    ~RaiseRequest() override { ::close(m_fd); }

private:
    void read() {
        char buffer[64];
        for (;;) {
            const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (got > 0) {
                m_line.append(buffer, qsizetype(got));
                if (m_line.contains('\n')) return finish();
                if (m_line.size() > 64) return end();  // no request of ours
                continue;
            }
            if (got < 0 && errno == EINTR) continue;
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;  // more to come
            return end();  // the peer hung up or the connection broke
        }
    }
    void finish() {
        if (m_line.left(m_line.indexOf('\n') + 1) == kRequest) {
            if (m_raise) m_raise();
            // A few bytes into an empty socket buffer: they go at once or not at all.
            (void)::send(m_fd, kAnswer, std::strlen(kAnswer), MSG_NOSIGNAL);
        }
        end();
    }
    void end() {
        m_readable->setEnabled(false);
        ::shutdown(m_fd, SHUT_RDWR);
        deleteLater();
    }

    int m_fd;
    std::function<void()> m_raise;
    QSocketNotifier* m_readable;
    QByteArray m_line;
};

// Waits until fd is ready for events or the deadline has passed; false on the latter.
bool waitFor(int fd, short events, const QDeadlineTimer& deadline) {
    for (;;) {
        pollfd entry{fd, events, 0};
        const int ready =
            ::poll(&entry, 1, int(qBound(qint64(0), deadline.remainingTime(), qint64(60000))));
        if (ready > 0) return true;
        if (ready == 0 && deadline.hasExpired()) return false;
        if (ready < 0 && errno != EINTR) return false;
    }
}

void printLine(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

}  // namespace

QString WindowSocketPath(const QString& dataDir, QString* error) {
    const QString canonical = QFileInfo(dataDir).canonicalFilePath();
    const QString key =
        canonical.isEmpty() ? QDir::cleanPath(QDir(dataDir).absolutePath()) : canonical;
    const QString name = QStringLiteral("/orvex-") +
                         QString::fromLatin1(QCryptographicHash::hash(QFile::encodeName(key),
                                                                      QCryptographicHash::Sha256)
                                                 .toHex()
                                                 .left(16)) +
                         QStringLiteral(".sock");
    QString why;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && fitsASocketAddress(runtime + name) &&
        usablePrivateDirectory(runtime, false, &why))
        return runtime + name;
    const QString fallback = fallbackRuntimeDirectory();
    if (usablePrivateDirectory(fallback, true, &why)) return fallback + name;
    if (error) *error = why;
    return {};
}

namespace {

// The socket of dataDir's window, as a path and as an address; false with the reason in
// *error when there is none.
bool windowSocket(const QString& dataDir, QString* path, sockaddr_un* address, QString* error) {
    QString why;
    *path = WindowSocketPath(dataDir, &why);
    if (path->isEmpty()) {
        if (error) *error = QStringLiteral("no runtime directory for the socket (") + why + u')';
        return false;
    }
    if (!socketAddress(*path, address)) {
        if (error) *error = *path + QStringLiteral(": too long for a socket address");
        return false;
    }
    return true;
}

}  // namespace

WindowRaiseServer::WindowRaiseServer(const QString& dataDir, std::function<void()> raise,
                                     QObject* parent)
    : QObject(parent), m_dataDir(dataDir), m_raise(std::move(raise)) {}

WindowRaiseServer::~WindowRaiseServer() { close(); }

void WindowRaiseServer::close() {
    if (m_socket < 0) return;
    delete m_incoming;
    m_incoming = nullptr;
    ::close(m_socket);
    m_socket = -1;
    // Removes the socket file: the next start finds no stale one.
    ::unlink(QFile::encodeName(m_path).constData());
}

bool WindowRaiseServer::listen(bool holdsWindowLock, QString* error) {
    sockaddr_un address{};
    if (!windowSocket(m_dataDir, &m_path, &address, error)) return false;
    // Whoever made a socket there before ended without removing it: the lock holder
    // is the only one who listens on it.
    if (holdsWindowLock) ::unlink(address.sun_path);
    const int fd = newStreamSocket();
    if (fd < 0) {
        if (error) *error = m_path + QStringLiteral(": ") + systemError(errno);
        return false;
    }
    // Only this user may connect: the directory is private already, the socket as well.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(address.sun_path, S_IRUSR | S_IWUSR) != 0 || ::listen(fd, 8) != 0) {
        const int code = errno;
        ::close(fd);
        if (error) *error = m_path + QStringLiteral(": ") + systemError(code);
        return false;
    }
    m_socket = fd;
    m_incoming = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_incoming, &QSocketNotifier::activated, this, &WindowRaiseServer::accept);
    return true;
}

void WindowRaiseServer::accept() {
    for (;;) {
        const int connection = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (connection < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;  // none waiting (EAGAIN), or out of descriptors for now
        }
        new RaiseRequest(connection, m_raise, this);
    }
}

namespace {
// Knocks at the socket of address until timeoutMs has passed; true once it answered.
bool askAt(const sockaddr_un& address, int timeoutMs, QString* error);
}  // namespace

bool AskRunningWindowToRaise(const QString& dataDir, int timeoutMs, QString* error) {
    QString path;
    sockaddr_un address{};
    if (!windowSocket(dataDir, &path, &address, error)) return false;
    return askAt(address, timeoutMs, error);
}

namespace {

bool askAt(const sockaddr_un& address, int timeoutMs, QString* error) {
    QString why;
    const QDeadlineTimer deadline(timeoutMs);
    int fd = -1;
    // A window that took its lock a moment ago may not listen yet: ask again until the
    // time is up.
    for (;;) {
        fd = newStreamSocket();
        if (fd < 0) {
            if (error) *error = systemError(errno);
            return false;
        }
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) break;
        why = systemError(errno);  // nobody listening, or a window too busy to take it
        ::close(fd);
        fd = -1;
        if (deadline.hasExpired()) {
            if (error) *error = why;
            return false;
        }
        QThread::msleep(50);
    }
    QByteArray answer;
    bool sent = false;
    for (qsizetype done = 0; done < qsizetype(std::strlen(kRequest));) {
        const ssize_t put =
            ::send(fd, kRequest + done, std::strlen(kRequest) - std::size_t(done), MSG_NOSIGNAL);
        if (put > 0) {
            done += put;
            sent = done == qsizetype(std::strlen(kRequest));
        } else if (put < 0 && errno == EINTR) {
            continue;
        } else if (!(put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) ||
                   !waitFor(fd, POLLOUT, deadline)) {
            break;
        }
    }
    while (sent && !answer.contains('\n') && answer.size() <= 64) {
        char buffer[64];
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got > 0) {
            answer.append(buffer, qsizetype(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else if (!(got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) ||
                   !waitFor(fd, POLLIN, deadline)) {
            break;  // closed without an answer, or the time is up
        }
    }
    ::close(fd);
    if (answer != kAnswer) {
        if (error) *error = QStringLiteral("no answer");
        return false;
    }
    return true;
}

// The line of a hand-over that got no answer.
QString handOverFailureText(const QString& dataDir, const QString& socket, const QString& why,
                            bool runtimeDirKnown) {
    const QString where = socket.isEmpty() ? Message("its socket") : socket;
    if (!runtimeDirKnown)
        return Message(
                   "orvex: %1 is in use by another orvex (it holds %2); this start has no "
                   "XDG_RUNTIME_DIR and found no window at %3 (%4), so that window may listen "
                   "where "
                   "this start cannot see: switch to it in your desktop session, or start with "
                   "another --home")
            .arg(QDir::toNativeSeparators(dataDir), InstanceLockPath(dataDir), where, why);
    return Message(
               "orvex: %1 is in use by another orvex (it holds %2), which does not answer "
               "at %3 (%4); end that program, or start with another --home")
        .arg(QDir::toNativeSeparators(dataDir), InstanceLockPath(dataDir), where, why);
}

}  // namespace

int HandOverToRunningWindow(const QString& dataDir) {
    QString why;
    bool raised = AskRunningWindowToRaise(dataDir, 3000, &why);
    const bool runtimeDirKnown = !qEnvironmentVariable("XDG_RUNTIME_DIR").isEmpty();
    if (!raised && !runtimeDirKnown) {
        // The desktop session's runtime directory, where a window started there listens.
        const QString session = QStringLiteral("/run/user/") + QString::number(::getuid());
        const QString path =
            session + QFileInfo(WindowSocketPath(dataDir)).fileName().prepend(u'/');
        sockaddr_un address{};
        if (QFileInfo(session).isDir() && socketAddress(path, &address))
            raised = askAt(address, 1000, nullptr);
    }
    if (raised) {
        printLine(stdout,
                  Message("orvex: the window for %1 is already open; brought it to the front")
                      .arg(QDir::toNativeSeparators(dataDir)));
        return 0;
    }
    printLine(stderr,
              handOverFailureText(dataDir, WindowSocketPath(dataDir), why, runtimeDirKnown));
    return 1;
}

void BringToFront(QWidget* window) {
    if (!window) return;
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
    // The window takes no input while a modal window is open: that one is what the
    // user has to see.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != window) {
        modal->raise();
        modal->activateWindow();
    }
}

}  // namespace orvex
