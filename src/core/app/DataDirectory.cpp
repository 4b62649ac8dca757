#include "core/app/DataDirectory.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "core/base/MessageLanguage.h"

namespace orvex {
namespace {

bool IsDirectory(const QByteArray& path) {
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// mkdir -p with the given mode for each directory it makes; 0 or the errno of the
// step that failed.
int MakePath(const QByteArray& path, mode_t mode) {
    struct stat st {};
    if (::stat(path.constData(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    const qsizetype slash = path.lastIndexOf('/');
    if (slash > 0) {
        if (const int failed = MakePath(path.left(slash), mode)) return failed;
    }
    if (::mkdir(path.constData(), mode) == 0) return 0;
    const int failed = errno;
    // Another process may have made it in the meantime.
    return failed == EEXIST && IsDirectory(path) ? 0 : failed;
}

DataDirectoryChoice Made(const QString& dir, mode_t mode) {
    DataDirectoryChoice choice;
    const QString clean = QDir::cleanPath(QDir(dir).absolutePath());
    if (const int failed = MakePath(QFile::encodeName(clean), mode)) {
        choice.error = Message("cannot make the data directory \"%1\": %2")
                           .arg(clean, QString::fromLocal8Bit(std::strerror(failed)));
        return choice;
    }
    choice.path = clean;
    return choice;
}

QString UserHomeOfThisProcess() {
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty()) return home;
    if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir)
        return QFile::decodeName(user->pw_dir);
    return {};
}

}  // namespace

QString ProgramDirectory(const char* argv0) {
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (!self.isEmpty()) return QFileInfo(self).absolutePath();
    return QFileInfo(QString::fromLocal8Bit(argv0 ? argv0 : "")).absolutePath();
}

bool IsPortableProgramDirectory(const QString& dir) {
    if (dir.isEmpty()) return false;
    QString canonical = QFileInfo(dir).canonicalFilePath();
    if (canonical.isEmpty()) return false;
    // Debian's /bin and /sbin lead into /usr, so the canonical path names every system
    // program directory with its /usr.
    for (const char* system : {"/usr", "/bin", "/sbin"}) {
        const QString prefix = QString::fromLatin1(system);
        if (canonical == prefix || canonical.startsWith(prefix + QLatin1Char('/'))) return false;
    }
    return ::access(QFile::encodeName(canonical).constData(), W_OK | X_OK) == 0;
}

bool IsInstalledProgramDirectory(const QString& dir) {
    if (dir.isEmpty()) return false;
    const QFileInfo bin(QDir::cleanPath(dir));
    if (bin.fileName() != QLatin1String("bin")) return false;
    const QString prefix = bin.absolutePath();
    return QFileInfo(prefix + QStringLiteral("/share/applications/" ORVEX_APP_ID ".desktop"))
        .isFile();
}

QString XdgDataDirectory(const QString& xdgDataHome, const QString& userHome) {
    QString base = xdgDataHome;
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        if (userHome.isEmpty()) return {};
        base = userHome + QStringLiteral("/.local/share");
    }
    return QDir::cleanPath(base + QStringLiteral("/orvex"));
}

DataDirectoryChoice ChooseDataDirectory(const DataDirectoryRequest& request) {
    if (request.home) {
        if (request.home->isEmpty()) {
            DataDirectoryChoice choice;
            choice.error = Message("--home needs a directory name");
            choice.usageError = true;
            return choice;
        }
        return Made(*request.home, 0777);
    }
    if (IsPortableProgramDirectory(request.programDir) &&
        !IsInstalledProgramDirectory(request.programDir))
        return Made(request.programDir, 0777);
    const QString xdg = XdgDataDirectory(request.xdgDataHome, request.userHome);
    if (xdg.isEmpty()) {
        DataDirectoryChoice choice;
        choice.error = Message(
                           "no data directory: the program directory \"%1\" is installed or cannot "
                           "be written, and there is "
                           "no home directory (set HOME or XDG_DATA_HOME, or give --home DIR)")
                           .arg(request.programDir);
        return choice;
    }
    return Made(xdg, 0700);
}

DataDirectoryChoice ChooseDataDirectory(const QString& programDir,
                                        const std::optional<QString>& home) {
    return ChooseDataDirectory(DataDirectoryRequest{
        programDir, home, qEnvironmentVariable("XDG_DATA_HOME"), UserHomeOfThisProcess()});
}

}  // namespace orvex
