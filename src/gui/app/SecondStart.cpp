#include "gui/app/SecondStart.h"

#include "core/app/InstanceLock.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QWidget>

#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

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

QString fallbackRuntimeDirectory() { return QStringLiteral("/tmp/orvex-") + QString::number(::getuid()); }

bool fitsASocketAddress(const QString& path) {
    return QFile::encodeName(path).size() < qsizetype(sizeof(sockaddr_un::sun_path));
}

void printLine(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

}  // namespace

QString WindowSocketPath(const QString& dataDir, QString* error) {
    const QString canonical = QFileInfo(dataDir).canonicalFilePath();
    const QString key = canonical.isEmpty() ? QDir::cleanPath(QDir(dataDir).absolutePath()) : canonical;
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

WindowRaiseServer::WindowRaiseServer(const QString& dataDir, std::function<void()> raise, QObject* parent)
    : QObject(parent), m_dataDir(dataDir), m_raise(std::move(raise)) {}

WindowRaiseServer::~WindowRaiseServer() {
    // Removes the socket file: the next start finds no stale one.
    if (m_server) m_server->close();
}

bool WindowRaiseServer::listen(bool holdsWindowLock, QString* error) {
    QString why;
    m_path = WindowSocketPath(m_dataDir, &why);
    if (m_path.isEmpty()) {
        if (error) *error = QStringLiteral("no runtime directory for the socket (") + why + u')';
        return false;
    }
    // Whoever made a socket there before ended without removing it: the lock holder
    // is the only one who listens on it.
    if (holdsWindowLock) QLocalServer::removeServer(m_path);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_path)) {
        if (error) *error = m_path + QStringLiteral(": ") + m_server->errorString();
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &WindowRaiseServer::answer);
    return true;
}

void WindowRaiseServer::answer() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // The request may come in pieces; a line is all it is.
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > 64) socket->abort();   // no request of ours
                return;
            }
            const QByteArray line = socket->readLine(64);
            if (line == kRequest) {
                if (m_raise) m_raise();
                socket->write(kAnswer);
            }
            socket->disconnectFromServer();
        });
    }
}

bool AskRunningWindowToRaise(const QString& dataDir, int timeoutMs, QString* error) {
    QString why;
    const QString path = WindowSocketPath(dataDir, &why);
    if (path.isEmpty()) {
        if (error) *error = QStringLiteral("no runtime directory for the socket (") + why + u')';
        return false;
    }
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    // A window that took its lock a moment ago may not listen yet: ask again until the
    // time is up.
    for (;;) {
        socket.connectToServer(path);
        if (socket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime())))) break;
        why = socket.errorString();
        socket.abort();
        if (deadline.hasExpired()) {
            if (error) *error = why;
            return false;
        }
        QThread::msleep(50);
    }
    socket.write(kRequest);
    QByteArray answer;
    while (!answer.contains('\n') && !deadline.hasExpired()) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            break;
        answer += socket.readAll();
    }
    if (answer != kAnswer) {
        if (error) *error = QStringLiteral("no answer");
        return false;
    }
    return true;
}

int HandOverToRunningWindow(const QString& dataDir) {
    QString why;
    if (AskRunningWindowToRaise(dataDir, 3000, &why)) {
        printLine(stdout, QStringLiteral("orvex: the window for %1 is already open; brought it to the front")
                              .arg(QDir::toNativeSeparators(dataDir)));
        return 0;
    }
    const QString socket = WindowSocketPath(dataDir);
    printLine(stderr, QStringLiteral("orvex: %1 is in use by another orvex (it holds %2), which does not answer "
                                     "at %3 (%4); end that program, or start with another --home")
                          .arg(QDir::toNativeSeparators(dataDir), InstanceLockPath(dataDir),
                               socket.isEmpty() ? QStringLiteral("its socket") : socket, why));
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
