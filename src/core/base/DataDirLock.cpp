#include "core/base/DataDirLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <thread>

#include "core/base/MessageLanguage.h"

namespace orvex {
namespace {

std::mutex g_noticeMutex;
LockWaitNotice g_notice;  // empty: the default

void defaultNotice(const LockWait& wait) {
    QString program =
        QCoreApplication::instance() ? QCoreApplication::applicationName() : QString();
    if (program.isEmpty()) program = QStringLiteral("orvex");
    const QByteArray line =
        (program + QStringLiteral(": ") + wait.localMessage() + QLatin1Char('\n')).toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

void tellWaiting(const LockWait& wait) {
    LockWaitNotice notice;
    {
        std::lock_guard<std::mutex> lock(g_noticeMutex);
        notice = g_notice;
    }
    if (notice)
        notice(wait);
    else
        defaultNotice(wait);
}

// The holder writes its process id into the lock file once it holds the lock; it is
// only ever read for the waiting message, so a torn read costs nothing but the number.
qint64 readHolder(int fd) {
    char buffer[32] = {};
    const ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
    if (n <= 0) return 0;
    bool ok = false;
    const qint64 pid = QByteArray(buffer, qsizetype(n)).trimmed().toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

}  // namespace

void WriteLockHolder(int fd) {
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.constData(), size_t(pid.size()), 0) < 0) {
        // Only the waiting message loses the number.
    }
}

FileValue<LockFile> OpenLockFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    LockFile file;
    do {
        file.fd =
            ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
    } while (file.fd < 0 && errno == EINTR);
    file.writable = file.fd >= 0;
    if (file.fd < 0 && errno == EACCES) {
        do {
            file.fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        } while (file.fd < 0 && errno == EINTR);
        // No such file to read: the reason is that it cannot be made.
        if (file.fd < 0 && errno == ENOENT) errno = EACCES;
    }
    if (file.fd < 0) return FileError::FromErrno(FileError::Action::Lock, path, errno);
    struct stat st {};
    if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = errno;
        ::close(file.fd);
        if (st.st_mode && !S_ISREG(st.st_mode))
            return FileError{FileError::Action::Lock, path, QStringLiteral("is not a regular file"),
                             0};
        return FileError::FromErrno(FileError::Action::Lock, path, err);
    }
    return file;
}

QString DataDirLockPath(const QString& dir) { return dir + QStringLiteral("/.orvex.lock"); }

QString LockWait::message() const {
    QString text = QStringLiteral("waiting for the lock of %1").arg(dir);
    if (holderPid > 0) text += QStringLiteral(" (held by process %1)").arg(holderPid);
    return text;
}

QString LockWait::localMessage() const {
    return holderPid > 0
               ? Message("waiting for the lock of %1 (held by process %2)").arg(dir).arg(holderPid)
               : Message("waiting for the lock of %1").arg(dir);
}

void SetLockWaitNotice(LockWaitNotice notice) {
    std::lock_guard<std::mutex> lock(g_noticeMutex);
    g_notice = std::move(notice);
}

FileValue<DataDirLock> DataDirLock::Acquire(const QString& dir,
                                            std::chrono::milliseconds giveUpAfter) {
    using Clock = std::chrono::steady_clock;
    const QString path = DataDirLockPath(dir);
    auto failure = [&](int err) {
        return FileError::FromErrno(FileError::Action::Lock, path, err);
    };
    const FileValue<LockFile> file = OpenLockFile(path);
    if (!file) return file.error();
    const int fd = file->fd;

    // flock has no time limit of its own: try, and sleep a little longer each time up
    // to a few milliseconds, which is short beside a save and cheap for the waiter.
    const Clock::time_point start = Clock::now();
    bool told = false;
    std::chrono::microseconds pause{200};
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
        const int err = errno;
        if (err == EINTR) continue;
        if (err != EWOULDBLOCK) {
            ::close(fd);
            return failure(err);
        }
        const Clock::duration waited = Clock::now() - start;
        if (!told && waited >= kLockNoticeAfter) {
            told = true;
            tellWaiting(LockWait{dir, path, readHolder(fd)});
        }
        if (waited >= giveUpAfter) {
            const qint64 holder = readHolder(fd);
            ::close(fd);
            QString reason =
                QStringLiteral("another writer has held the lock for %1 s")
                    .arg(std::chrono::duration_cast<std::chrono::seconds>(giveUpAfter).count());
            if (holder > 0) reason += QStringLiteral(" (process %1)").arg(holder);
            return FileError{FileError::Action::Lock, path, reason, EWOULDBLOCK};
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(2000));
    }
    if (file->writable) WriteLockHolder(fd);
    return DataDirLock(fd);
}

FileValue<DataDirLock> DataDirLock::AcquireForWriting(const QString& file,
                                                      std::chrono::milliseconds giveUpAfter) {
    FileValue<DataDirLock> lock = Acquire(QFileInfo(file).absolutePath(), giveUpAfter);
    if (lock) return lock;
    // Only what keeps a new file from being made in the directory is about file too;
    // a live holder given up on, or something odd in the lock file's place, is the lock's.
    switch (lock.error().code) {
        case EACCES:
        case EPERM:
        case EROFS:
        case ENOENT:
        case ENOTDIR:
        case ENOSPC:
        case EDQUOT:
            break;
        default:
            return lock;
    }
    FileError error = lock.error();
    error.action = FileError::Action::Write;
    error.path = file;
    return error;
}

DataDirLock::DataDirLock(DataDirLock&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }

DataDirLock& DataDirLock::operator=(DataDirLock&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

DataDirLock::~DataDirLock() {
    // Closing the only descriptor of this open file releases the lock.
    if (m_fd >= 0) ::close(m_fd);
}

}  // namespace orvex
