#include "core/history/HistoryFile.h"

#include <unistd.h>

#include <QFile>
#include <cerrno>

#include "core/base/AddressText.h"
#include "core/base/AtomicFile.h"
#include "core/base/DataDirLock.h"
#include "core/base/DateText.h"
#include "core/history/HistoryBytes.h"
#include "core/history/HistorySaves.h"

namespace orvex {

QString HistoryPath(const QString& dataDir) { return dataDir + QStringLiteral("/history.txt"); }

FileValue<QByteArray> ReadHistoryBytes(const QString& dataDir, qsizetype spare) {
    const QString path = HistoryPath(dataDir);
    FileRead read = ReadWholeFile(path, spare);
    switch (read.status) {
        case ReadStatus::Ok:
            return std::move(read.bytes);
        case ReadStatus::Unreadable:
            return std::move(read.error);
        case ReadStatus::Missing:
            break;
    }
    // Later reads find the (empty) file; NewOnly never empties one that appeared meanwhile.
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) file.close();
    QByteArray none;
    none.reserve(spare);
    return none;
}

FileResult WriteHistoryBytes(const QString& dataDir, const QByteArray& bytes) {
    const QString path = HistoryPath(dataDir);
    // The atomic rename would replace even a file the user made read-only; such a file
    // keeps its content, as it would if it were opened for writing.
    const QByteArray name = QFile::encodeName(path);
    if (::access(name.constData(), W_OK) != 0 && errno != ENOENT)
        return FileError::FromErrno(FileError::Action::Write, path, errno);
    return WriteFileAtomically(path, bytes);
}

FileResult SaveHistory(const QString& dataDir, const QString& domain, const SiteMetrics& metrics,
                       const SlotMask& keep) {
    // A header is written only from a domain that may be queried: a line break in it
    // would plant sections and days of its own.
    if (!IsQueryableAddress(domain))
        return FileError{FileError::Action::Write, HistoryPath(dataDir), AddressRefusalMessage(),
                         EINVAL};
    // The line whose figures are kept is the one this save replaces, found under the
    // lock of the rewrite.
    return WriteHistorySaves(dataDir,
                             {HistorySave{domain, ShortDate(Now().date()), metrics, keep}});
}

FileResult DeleteHistoryDomain(const QString& dataDir, const QString& domain) {
    // From the read to the rename, no other writer of the directory changes the file.
    FileValue<DataDirLock> lock = DataDirLock::AcquireForWriting(HistoryPath(dataDir));
    if (!lock) return lock.error();
    // The bytes of the section's removal from the decoded text, streamed through a
    // small buffer.
    return WriteHistoryWithoutDomain(dataDir, domain);
}

}  // namespace orvex
