#pragma once
// The one lock of a data directory that every writer holds, in every process (the
// window and any number of orvex-cli), from its read of a file to the rename of the
// file's new copy: a read-modify-write of history.txt or config.ini never interleaves
// with another, so no writer's update is ever lost.
//
// It is an flock() on the file ".orvex.lock" inside the directory. The kernel drops
// the lock with the last descriptor of its holder, so a holder that dies (crash, kill)
// never leaves the directory locked. Each acquisition opens the file anew, so two
// threads of one process exclude each other as two processes do.
//
// The file operations of the core (the history's saves and delete, WriteProfileString
// and the domain list save built on it) take the lock themselves; nobody else needs to.

#include <QString>
#include <chrono>
#include <functional>

#include "core/base/FileError.h"

namespace orvex {

// dir + "/.orvex.lock"
QString DataDirLockPath(const QString& dir);

// A writer that has waited this long says so, once (see SetLockWaitNotice).
inline constexpr std::chrono::milliseconds kLockNoticeAfter{1000};
// A writer gives up after this long with an error that names the holder: a live
// holder that never lets go (a stopped process) costs one failed save, not a writer
// that waits for ever.
inline constexpr std::chrono::milliseconds kLockGiveUpAfter{60000};

// What a waiting writer tells.
struct LockWait {
    QString dir;           // the data directory
    QString lockPath;      // its lock file
    qint64 holderPid = 0;  // the process that holds it, when known (0 otherwise)
    // "waiting for the lock of /d (held by process 1234)"
    QString message() const;
    // The same in the messages' language (MessageLanguage.h): under a Chinese locale
    // "正在等待其他进程释放数据目录 /d 的锁（进程 1234）"
    QString localMessage() const;
};

// Called on the waiting thread, once per wait, when a writer has waited
// kLockNoticeAfter. Process-wide; thread-safe. The default prints message() to
// stderr with the program's name in front (what orvex-cli wants); the window sets its
// own, which posts the text to its status line. nullptr restores the default.
using LockWaitNotice = std::function<void(const LockWait&)>;
void SetLockWaitNotice(LockWaitNotice notice);

// A lock file opened to be locked with flock(): made when missing, opened for reading
// only when another user of a shared directory made it (it still locks so), never
// through a symbolic link, and only when it is a regular file. The descriptor is the
// caller's to close. writable: the holder may write its process id into it.
struct LockFile {
    int fd = -1;
    bool writable = false;
};
FileValue<LockFile> OpenLockFile(const QString& path);
// The holder's process id written into the lock file fd (for people who look, and for
// the message of a waiting writer); a lock that holds without the number is no error.
void WriteLockHolder(int fd);

class DataDirLock {
public:
    // Waits until this thread holds the lock of dir. Fails with a FileError (Action
    // Lock, the lock file's path) when the lock file cannot be opened or made (a
    // read-only directory, a missing one) or after giveUpAfter.
    static FileValue<DataDirLock> Acquire(const QString& dir,
                                          std::chrono::milliseconds giveUpAfter = kLockGiveUpAfter);
    // The lock of the directory that holds file, for a writer of file. When the lock
    // file cannot be made (no permission, a read-only or full disk, no such directory),
    // the directory cannot take file's new copy either, for the same reason: the error
    // then names file (Action Write), as its write would have.
    static FileValue<DataDirLock> AcquireForWriting(
        const QString& file, std::chrono::milliseconds giveUpAfter = kLockGiveUpAfter);

    DataDirLock(DataDirLock&& other) noexcept;
    DataDirLock& operator=(DataDirLock&& other) noexcept;
    DataDirLock(const DataDirLock&) = delete;
    DataDirLock& operator=(const DataDirLock&) = delete;
    ~DataDirLock();  // releases the lock

private:
    explicit DataDirLock(int fd) : m_fd(fd) {}
    int m_fd = -1;
};

}  // namespace orvex
