#pragma once
// One running program per data directory: the first start holds a lock file in the
// temporary directory named after the directory's canonical path; a second start with
// the same data directory finds it held and ends. Different data directories have
// different lock files, so those programs run side by side.

#include <QString>
#include <memory>

class QLockFile;

namespace orvex {

// The lock file of a data directory (QDir::tempPath() + "/orvex-<hash>.lock").
QString InstanceLockPath(const QString& dataDir);

class InstanceLock {
public:
    explicit InstanceLock(const QString& dataDir);
    ~InstanceLock();   // releases the lock when held
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    enum class Result {
        Acquired,       // this process now holds the lock
        HeldElsewhere,  // a running program holds it
        Unavailable,    // the lock file cannot be made (no writable temporary directory)
    };
    // A lock left behind by a program that no longer runs is taken over; a lock held by
    // a running program is never stale, however old it is.
    Result tryAcquire();

private:
    std::unique_ptr<QLockFile> m_lock;
};

}  // namespace orvex
