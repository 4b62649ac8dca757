#include "core/app/InstanceLock.h"

#include "core/base/DataFiles.h"
#include "core/base/FileError.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvex {

QString InstanceLockPath(const QString& dataDir) {
    return dataDir + QLatin1Char('/') + WindowLockFileName();
}

InstanceLock::InstanceLock(const QString& dataDir) : m_path(InstanceLockPath(dataDir)) {}

InstanceLock::~InstanceLock() {
    if (m_fd >= 0) ::close(m_fd);
}

InstanceLock::Result InstanceLock::tryAcquire() {
    if (m_fd >= 0) return Result::Acquired;
    const QByteArray name = QFile::encodeName(m_path);
    int fd;
    do {
        fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    bool writable = fd >= 0;
    if (fd < 0 && errno == EACCES) {
        // Made by another user of a shared directory: it still locks when only read.
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0 && errno == ENOENT) errno = EACCES;   // it cannot be made
    }
    if (fd < 0) {
        m_error = FileError::FromErrno(FileError::Action::Lock, m_path, errno).reason;
        return Result::Unavailable;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        m_error = QStringLiteral("is not a regular file");
        return Result::Unavailable;
    }
    int locked;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) return Result::HeldElsewhere;
        m_error = FileError::FromErrno(FileError::Action::Lock, m_path, err).reason;
        return Result::Unavailable;
    }
    // The holder's process id, for people (and tests) who look at the file.
    if (writable) {
        const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
        if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.constData(), size_t(pid.size()), 0) < 0) {
            // The lock holds without the number.
        }
    }
    m_fd = fd;
    return Result::Acquired;
}

}  // namespace orvex
