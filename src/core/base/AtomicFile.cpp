#include "core/base/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvex {
namespace {

QString errnoText(const char* what, int err) {
    return QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(err));
}

bool fail(QString* error, const QString& why) {
    if (error) *error = why;
    return false;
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
            const uint mask = status.mid(begin, end < 0 ? -1 : end - begin).trimmed().toUInt(&ok, 8);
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
    const QStringList parts = QDir(dir).entryList(
        {QStringLiteral(".") + fileName + QStringLiteral(".??????")},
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
bool writeOnce(const QByteArray& dirName, const QByteArray& targetName, const QString& fileName,
               const QByteArray& bytes, bool exists, const struct stat& old, mode_t mode,
               QString* error, bool* vanished);

}  // namespace

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error) {
    if (path.isEmpty()) return fail(error, QStringLiteral("no file name"));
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
    if (exists && S_ISDIR(old.st_mode)) return fail(error, QStringLiteral("is a directory"));
    const mode_t mode = exists ? (old.st_mode & 07777) : (0666 & ~currentUmask());

    removeDeadPartFiles(targetInfo.absolutePath(), targetInfo.fileName());
    bool vanished = false;
    if (!writeOnce(dirName, targetName, targetInfo.fileName(), bytes, exists, old, mode, error, &vanished)) {
        if (!vanished) return false;
        vanished = false;
        if (!writeOnce(dirName, targetName, targetInfo.fileName(), bytes, exists, old, mode, error, &vanished))
            return false;
    }
    // The rename itself lives in the directory; flush that too so it survives a crash.
    const int dirFd = ::open(dirName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

namespace {

bool writeOnce(const QByteArray& dirName, const QByteArray& targetName, const QString& fileName,
               const QByteArray& bytes, bool exists, const struct stat& old, mode_t mode,
               QString* error, bool* vanished) {
    QByteArray tempName = dirName + "/." + QFile::encodeName(fileName) + ".XXXXXX";
    const int fd = ::mkostemp(tempName.data(), O_CLOEXEC);
    if (fd < 0) return fail(error, errnoText("cannot create a file beside it", errno));
    ::flock(fd, LOCK_EX);

    auto abandon = [&](const char* what) {
        const int err = errno;
        ::close(fd);
        ::unlink(tempName.constData());
        return fail(error, errnoText(what, err));
    };
    if (!writeAll(fd, bytes.constData(), bytes.size())) return abandon("write");
    if (::fchmod(fd, mode) != 0) return abandon("chmod");
    if (exists && ::geteuid() == 0) {
        // Only root can hand the file back to its owner; others keep their own.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) { /* keep going: the data matters more */ }
    }
    if (::fsync(fd) != 0) return abandon("fsync");
    // Renamed while still open and locked, so that no cleaner ever sees this part file
    // unlocked under its temporary name.
    if (::rename(tempName.constData(), targetName.constData()) != 0) {
        const int err = errno;
        if (err == ENOENT && vanished) *vanished = true;
        return abandon("rename");
    }
    ::close(fd);   // the data is on disk already (fsync above)
    return true;
}

}  // namespace

FileRead ReadWholeFile(const QString& path) {
    FileRead result;
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty()) return result;
    int fd;
    do {
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        result.status = (errno == ENOENT || errno == ENOTDIR) ? ReadStatus::Missing
                                                               : ReadStatus::Unreadable;
        return result;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        result.status = ReadStatus::Unreadable;
        return result;
    }
    QByteArray bytes;
    if (st.st_size > 0) bytes.reserve(qsizetype(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            result.status = ReadStatus::Unreadable;
            return result;
        }
        if (n == 0) break;
        bytes.append(buffer, qsizetype(n));
    }
    ::close(fd);
    result.status = ReadStatus::Ok;
    result.bytes = std::move(bytes);
    return result;
}

}  // namespace orvex
