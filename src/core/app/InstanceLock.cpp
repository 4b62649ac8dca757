#include "core/app/InstanceLock.h"

#include <sys/file.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <cerrno>

#include "core/base/DataDirLock.h"
#include "core/base/DataFiles.h"
#include "core/base/FileError.h"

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
    const FileValue<LockFile> file = OpenLockFile(m_path);
    if (!file) {
        m_error = file.error().reason;
        return Result::Unavailable;
    }
    const int fd = file->fd;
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
    if (file->writable) WriteLockHolder(fd);
    m_fd = fd;
    return Result::Acquired;
}

}  // namespace orvex
