#include "core/base/AtomicFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>

#include "core/base/StopSignals.h"

namespace orvex {
namespace {

FileError writeError(const QString& path, int err) {
    return FileError::FromErrno(FileError::Action::Write, path, err);
}

bool writeAll(int fd, const char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

mode_t currentUmask() {
    // Linux shows the umask in /proc; setting it to read it would leave other threads a
    // moment in which their new files come out world-writable. (/proc files report a
    // size of 0, so they are read to the end by hand.)
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        QByteArray status;
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0) status.append(buffer, qsizetype(n));
        ::close(fd);
        const qsizetype at = status.indexOf("\nUmask:");
        if (at >= 0) {
            const qsizetype begin = at + 7;
            const qsizetype end = status.indexOf('\n', begin);
            bool ok = false;
            const uint mask =
                status.mid(begin, end < 0 ? -1 : end - begin).trimmed().toUInt(&ok, 8);
            if (ok) return mode_t(mask & 0777);
        }
    }
    return 022;
}

// A writer holds a lock on its part file from creation to rename; the lock dies with
// the process. A part file that nobody holds belongs to a writer that was killed
// before its rename, and would otherwise stay beside the target for good, as large as
// the file it was meant to replace.
void removeDeadPartFiles(const QString& dir, const QString& fileName) {
    const QStringList parts =
        QDir(dir).entryList({QStringLiteral(".") + fileName + QStringLiteral(".??????")},
                            QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& part : parts) {
        const QByteArray name = QFile::encodeName(dir + QLatin1Char('/') + part);
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(name.constData());
        ::close(fd);
    }
}

// One attempt: the new file beside the target, written, flushed and renamed over it.
// *vanished is set when the part file disappeared before the rename (a cleaner in
// another process took it in the instant between its creation and its lock).
FileResult writeOnce(const QString& path, const QByteArray& dirName, const QByteArray& targetName,
                     const QString& fileName, const AtomicFileProducer& produce, bool exists,
                     const struct stat& old, mode_t mode, bool* vanished);

}  // namespace

QString NotRegularReason(unsigned mode) {
    if (S_ISDIR(mode)) return QStringLiteral("Is a directory");
    if (S_ISFIFO(mode)) return QStringLiteral("is a FIFO (named pipe), not a regular file");
    if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("is a device, not a regular file");
    if (S_ISSOCK(mode)) return QStringLiteral("is a socket, not a regular file");
    return QStringLiteral("is not a regular file");
}

FileResult WriteFileAtomically(const QString& path, const QByteArray& bytes) {
    return WriteFileAtomically(path, [&bytes](const AtomicFileSink& sink) {
        return sink(bytes.constData(), bytes.size());
    });
}

FileResult WriteFileAtomically(const QString& path, const AtomicFileProducer& produce) {
    if (path.isEmpty())
        return FileError{FileError::Action::Write, path, QStringLiteral("no file name"), 0};
    // A symbolic link stays a link: the file it points at is the one replaced.
    QString target = path;
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString resolved = info.canonicalFilePath();
        if (!resolved.isEmpty()) target = resolved;
    }
    const QByteArray targetName = QFile::encodeName(target);
    const QFileInfo targetInfo(target);
    const QByteArray dirName = QFile::encodeName(targetInfo.absolutePath());

    struct stat old {};
    const bool exists = ::stat(targetName.constData(), &old) == 0;
    // A FIFO, a device or a directory in the file's place is not replaced by a file.
    if (exists && !S_ISREG(old.st_mode))
        return FileError{FileError::Action::Write, path, NotRegularReason(old.st_mode),
                         S_ISDIR(old.st_mode) ? EISDIR : 0};
    const mode_t mode = exists ? (old.st_mode & 07777) : (0666 & ~currentUmask());

    // A stop signal that ends the process waits for the rename (or the part file's removal).
    const AtomicWriteSection section;
    removeDeadPartFiles(targetInfo.absolutePath(), targetInfo.fileName());
    bool vanished = false;
    FileResult written = writeOnce(path, dirName, targetName, targetInfo.fileName(), produce,
                                   exists, old, mode, &vanished);
    if (!written && vanished) {
        vanished = false;
        written = writeOnce(path, dirName, targetName, targetInfo.fileName(), produce, exists, old,
                            mode, &vanished);
    }
    if (!written) return written;
    // The rename itself lives in the directory; flush that too so it survives a crash.
    const int dirFd = ::open(dirName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return {};
}

namespace {

FileResult writeOnce(const QString& path, const QByteArray& dirName, const QByteArray& targetName,
                     const QString& fileName, const AtomicFileProducer& produce, bool exists,
                     const struct stat& old, mode_t mode, bool* vanished) {
    QByteArray tempName = dirName + "/." + QFile::encodeName(fileName) + ".XXXXXX";
    const int fd = ::mkostemp(tempName.data(), O_CLOEXEC);
    if (fd < 0) return writeError(path, errno);
    ::flock(fd, LOCK_EX);

    auto abandon = [&]() -> FileResult {
        const int err = errno;
        ::close(fd);
        ::unlink(tempName.constData());
        return writeError(path, err);
    };
    if (!produce([fd](const char* data, qsizetype size) { return writeAll(fd, data, size); }))
        return abandon();
    if (::fchmod(fd, mode) != 0) return abandon();
    if (exists && ::geteuid() == 0) {
        // Only root can hand the file back to its owner; others keep their own.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) { /* keep going: the data matters more */
        }
    }
    if (::fsync(fd) != 0) return abandon();
    // Renamed while still open and locked, so that no cleaner ever sees this part file
    // unlocked under its temporary name.
    if (::rename(tempName.constData(), targetName.constData()) != 0) {
        const int err = errno;
        if (err == ENOENT && vanished) *vanished = true;
        errno = err;
        return abandon();
    }
    ::close(fd);  // the data is on disk already (fsync above)
    return {};
}

}  // namespace

FileRead ReadWholeFile(const QString& path, qsizetype spare) {
    FileRead result;
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty()) return result;
    auto unreadable = [&](QString reason, int code) {
        result.status = ReadStatus::Unreadable;
        result.error = FileError{FileError::Action::Read, path, std::move(reason), code};
        return result;
    };
    // Without O_NONBLOCK the open of a FIFO waits for a writer that may never come; the
    // flag changes nothing for a regular file, and anything else is refused below.
    int fd;
    do {
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR) return result;  // Missing
        return unreadable(FileError::FromErrno(FileError::Action::Read, path, err).reason, err);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return unreadable(FileError::FromErrno(FileError::Action::Read, path, err).reason, err);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return unreadable(NotRegularReason(st.st_mode), S_ISDIR(st.st_mode) ? EISDIR : 0);
    }
    // The size the file had; one that grows meanwhile is read to its end all the same.
    QByteArray bytes;
    qsizetype capacity = qsizetype(st.st_size) + 1;  // one more: the end is seen without a regrowth
    bytes.reserve(capacity + std::max<qsizetype>(spare, 0));
    bytes.resize(capacity);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size())
            bytes.resize(bytes.size() + std::max<qsizetype>(bytes.size() / 2, 65536));
        const ssize_t n = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (n < 0) {
            const int err = errno;
            if (err == EINTR) continue;
            ::close(fd);
            return unreadable(FileError::FromErrno(FileError::Action::Read, path, err).reason, err);
        }
        if (n == 0) break;
        filled += n;
    }
    ::close(fd);
    bytes.truncate(filled);
    result.status = ReadStatus::Ok;
    result.bytes = std::move(bytes);
    return result;
}

}  // namespace orvex
