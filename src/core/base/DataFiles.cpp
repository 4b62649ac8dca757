#include "core/base/DataFiles.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/base/DataDirLock.h"

namespace orvex {

QString WindowLockFileName() { return QStringLiteral(".orvex-window.lock"); }

QStringList DataFileNames() {
    return {QStringLiteral("config.ini"),
            QStringLiteral("history.txt"),
            QStringLiteral("endpoints.ini"),
            QStringLiteral("probes.ini"),
            QFileInfo(DataDirLockPath(QString())).fileName(),
            WindowLockFileName()};
}

bool IsDataDirectoryFile(const QString& dataDir, const QString& path) {
    if (path.isEmpty()) return false;
    const QStringList names = DataFileNames();
    // The same file as one that exists, through whatever name.
    struct stat target {};
    if (::stat(QFile::encodeName(path).constData(), &target) == 0) {
        for (const QString& name : names) {
            struct stat own {};
            const QByteArray ownName = QFile::encodeName(dataDir + QLatin1Char('/') + name);
            if (::stat(ownName.constData(), &own) == 0 && own.st_dev == target.st_dev &&
                own.st_ino == target.st_ino)
                return true;
        }
    }
    // The place of one that does not exist (yet): the data directory and one of the names.
    const QFileInfo info(path);
    const QString dir = info.absoluteDir().canonicalPath();
    const QString home = QFileInfo(dataDir).canonicalFilePath();
    return !dir.isEmpty() && dir == home && names.contains(info.fileName());
}

}  // namespace orvex
