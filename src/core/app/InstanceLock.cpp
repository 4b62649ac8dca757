#include "core/app/InstanceLock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>

namespace orvex {

QString InstanceLockPath(const QString& dataDir) {
    // The canonical path, so that "dir", "dir/" and a symbolic link to dir all meet.
    QString canonical = QFileInfo(dataDir).canonicalFilePath();
    if (canonical.isEmpty()) canonical = QDir(dataDir).absolutePath();
    const QByteArray hash =
        QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    // QDir::tempPath() is empty when TMPDIR names a directory that does not exist.
    QString tempDir = QDir::tempPath();
    if (tempDir.isEmpty()) tempDir = QStringLiteral("/tmp");
    return tempDir + QStringLiteral("/orvex-") + QString::fromLatin1(hash) +
           QStringLiteral(".lock");
}

InstanceLock::InstanceLock(const QString& dataDir)
    : m_lock(std::make_unique<QLockFile>(InstanceLockPath(dataDir))) {
    // By default QLockFile calls a lock older than 30 s stale even when its owner still
    // runs; only a dead owner may lose the lock here.
    m_lock->setStaleLockTime(0);
}

InstanceLock::~InstanceLock() = default;

InstanceLock::Result InstanceLock::tryAcquire() {
    if (m_lock->tryLock(0)) return Result::Acquired;
    return m_lock->error() == QLockFile::LockFailedError ? Result::HeldElsewhere
                                                         : Result::Unavailable;
}

}  // namespace orvex
