#include "core/history/ExportPlace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace orvex {
namespace {

constexpr qsizetype kLongestDomain = 100;
// A file name holds at most 255 bytes (ext4, btrfs, xfs, tmpfs), in the encoding of
// file names (UTF-8): a Chinese character takes three of them, an emoji four.
constexpr qsizetype kLongestNameBytes = 255;
// A directory full of exports of one domain and day is a mistake, not a reason to
// look for a free name forever.
constexpr int kMostCopies = 1000;

QString withCopyNumber(const QString& fileName, int copy) {
    if (copy <= 1) return fileName;
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString stem = dot > 0 ? fileName.left(dot) : fileName;
    const QString suffix = dot > 0 ? fileName.mid(dot) : QString();
    return stem + QStringLiteral(" (") + QString::number(copy) + u')' + suffix;
}

}  // namespace

QString ExportDirectory() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QDir().mkpath(documents) && QFileInfo(documents).isWritable())
        return documents;
    return QDir::homePath();
}

QString ExportFileName(const QString& domain, const QDate& date) {
    QString safe;
    for (const QChar c : domain.trimmed()) {
        const bool unsafe = c.category() == QChar::Other_Control ||
                            c.category() == QChar::Other_Format ||
                            QStringLiteral("/\\:*?\"<>|").contains(c);
        safe.append(unsafe ? u'_' : c);
    }
    // A name beginning with "." would be a hidden file.
    while (safe.startsWith(u'.')) safe.remove(0, 1);
    const QString tail = date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".xlsx");
    // The domain keeps whole characters, as many as leave room for "orvex-", "-", the
    // date and the largest copy number ReserveExportPath may add.
    const qsizetype room =
        kLongestNameBytes - QFile::encodeName(QStringLiteral("orvex--") + tail).size() -
        QFile::encodeName(withCopyNumber(QStringLiteral("x"), kMostCopies)).size() + 1;
    qsizetype bytes = 0;
    qsizetype keep = 0;
    qsizetype characters = 0;
    for (qsizetype i = 0; i < safe.size() && characters < kLongestDomain; ++characters) {
        const qsizetype length =
            safe[i].isHighSurrogate() && i + 1 < safe.size() && safe[i + 1].isLowSurrogate() ? 2
                                                                                             : 1;
        const qsizetype add = QFile::encodeName(safe.mid(i, length)).size();
        if (bytes + add > room) break;
        bytes += add;
        i += length;
        keep = i;
    }
    safe.truncate(keep);
    QString name = QStringLiteral("orvex-");
    if (!safe.isEmpty()) name += safe + u'-';
    return name + tail;
}

QString ReserveExportPath(const QString& dir, const QString& fileName, QString* error) {
    QString why;
    for (int copy = 1; copy <= kMostCopies; ++copy) {
        const QString path = QDir(dir).filePath(withCopyNumber(fileName, copy));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            file.close();
            return path;
        }
        why = file.errorString();
        // Taken: the next number. Anything else (no such folder, no right to write)
        // is the same for every name.
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) break;
    }
    if (error)
        *error =
            QDir::toNativeSeparators(QDir(dir).filePath(fileName)) + QStringLiteral(": ") + why;
    return {};
}

}  // namespace orvex
