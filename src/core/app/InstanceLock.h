#pragma once
// One running window per data directory: the first start holds an flock() on the file
// ".orvex-window.lock" inside the data directory, and a second start with the same
// directory finds it held and ends. The lock lives in the directory itself, so every
// spelling of it (a link, "dir/") and every environment (another TMPDIR) meets the same
// lock, while programs with different data directories run side by side. The kernel
// drops the lock when its holder ends, however it ends.

#include <QString>

namespace orvex {

// dataDir + "/.orvex-window.lock"
QString InstanceLockPath(const QString& dataDir);

class InstanceLock {
public:
    explicit InstanceLock(const QString& dataDir);
    ~InstanceLock();  // releases the lock when held
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    enum class Result {
        Acquired,       // this process now holds the lock
        HeldElsewhere,  // a running program holds it
        Unavailable,    // the lock file cannot be opened or made (see errorText())
    };
    // A lock left behind by a program that no longer runs is free; a lock held by a
    // running program is never taken over, however old it is.
    Result tryAcquire();
    // Why the last tryAcquire() gave Unavailable (the system's reason).
    QString errorText() const { return m_error; }

private:
    QString m_path;
    QString m_error;
    int m_fd = -1;
};

}  // namespace orvex
