/*
 * Replaces files as a whole and reads them as a whole. A write goes to a temporary file in the
 * target's directory, is flushed to disk and is then renamed over the target, so a reader sees
 * either the old content or the new. A read tells a missing file from an unreadable one, which
 * lets callers treat the two differently. Both work on plain file descriptors, with errno as the
 * source of the error texts and states.
 */
#include "windows/AtomicFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvex {
namespace {

QString errnoText(const char* what, int err) {
    return QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(err));
}

// Gives callers a one-line error return; error may be null when the reason is not wanted.
bool fail(QString* error, const QString& why) {
    if (error) *error = why;
    return false;
}

// write() may take fewer bytes than asked, so the loop moves on by what was taken. On failure
// errno is left as write() set it, for the caller to report.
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
            // Skips the 7 characters of "\nUmask:"; the leading newline ties the match to the
            // start of a line. A value of "0022" is read as octal, giving 022.
            const qsizetype begin = at + 7;
            const qsizetype end = status.indexOf('\n', begin);
            bool ok = false;
            const uint mask = status.mid(begin, end < 0 ? -1 : end - begin).trimmed().toUInt(&ok, 8);
            if (ok) return mode_t(mask & 0777);
        }
    }
    // Used when /proc cannot be read or parsed: new files then get 0666 & ~022 = 0644.
    return 022;
}

}  // namespace

// Returns false with a reason in error on failure. Until the rename the target is untouched, so
// each failure leaves the old content in place.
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

    // The temporary file sits beside the target because rename() cannot cross file systems.
    // mkostemp() writes the final name over the X's in tempName, which the later calls rely on.
    QByteArray tempName = dirName + "/." + QFile::encodeName(targetInfo.fileName()) + ".XXXXXX";
    const int fd = ::mkostemp(tempName.data(), O_CLOEXEC);
    if (fd < 0) return fail(error, errnoText("cannot create a file beside it", errno));

    auto abandon = [&](const char* what) {
        // Saved first, since close() and unlink() may change errno.
        const int err = errno;
        ::close(fd);
        ::unlink(tempName.constData());
        return fail(error, errnoText(what, err));
    };
    if (!writeAll(fd, bytes.constData(), bytes.size())) return abandon("write");
    // mkostemp() creates the file with mode 0600, so without this each save would shut out group
    // and others.
    if (::fchmod(fd, mode) != 0) return abandon("chmod");
    if (exists && ::geteuid() == 0) {
        // Only root can hand the file back to its owner; others keep their own.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) { /* keep going: the data matters more */ }
    }
    // Must come before the rename: otherwise a crash could leave the target's name on a file whose
    // data never reached the disk.
    if (::fsync(fd) != 0) return abandon("fsync");
    // Some file systems report a failed write only at close. The descriptor is not closed again
    // after an error, hence no abandon() here.
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tempName.constData());
        return fail(error, errnoText("close", err));
    }
    if (::rename(tempName.constData(), targetName.constData()) != 0) {
        const int err = errno;
        ::unlink(tempName.constData());
        return fail(error, errnoText("rename", err));
    }
    // The rename itself lives in the directory; flush that too so it survives a crash.
    const int dirFd = ::open(dirName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

// Bytes are handed over with status Ok alone; a read that fails halfway returns none of what it
// had collected.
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
    // A directory can be opened read-only as well, so the type is checked here; whatever is not a
    // regular file counts as unreadable.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        result.status = ReadStatus::Unreadable;
        return result;
    }
    QByteArray bytes;
    // The size is just a hint for the reservation. The loop reads until read() returns 0, so a
    // file that grows or shrinks meanwhile is still read to its end.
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
