// The daily save on the history file itself (SaveHistory), with arbitrary bytes as the
// file: GBK, other encodings, broken characters, any line breaks.
//
// SaveHistory changes the file's bytes in place where the header and the day line are
// plain GBK, and goes through the text otherwise; both must give exactly the bytes of
// the text reference of the suite: EncodeFileText(SaveHistoryText(DecodeFileBytes(file)))
// and the final CR LF. Undecodable bytes come back unchanged, so a damaged file loses
// nothing but the line that the save replaced.
//
// Input: domain \0 values (split at "|" over the 18 slots) \0 the file's bytes (all
// the rest, NUL bytes included). The file lives on /dev/shm when there is one.

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cstdlib>

#include "FuzzInput.h"
#include "core/base/AddressText.h"
#include "core/base/DateText.h"
#include "core/base/FileCodec.h"
#include "core/history/HistoryFile.h"
#include "support/HistoryTextReference.h"

namespace {

using orvex::fuzz::Check;

QString DataDir() {
    static const QString dir = [] {
        const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm")
                                                                       : QDir::tempPath();
        const QString d =
            base + QStringLiteral("/orvex-fuzz-history-") + QString::number(::getpid());
        QDir().mkpath(d);
        // libFuzzer leaves through exit() at the end of its time: the directory goes too.
        static QString removeAtExit;
        removeAtExit = d;
        std::atexit([] { QDir(removeAtExit).removeRecursively(); });
        orvex::SetClockForTesting([] { return QDateTime(QDate(2011, 2, 25), QTime(10, 0)); });
        return d;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* p = reinterpret_cast<const char*>(data);
    const QByteArray all(p, qsizetype(size));
    const qsizetype a = all.indexOf('\0');
    const qsizetype b = a < 0 ? -1 : all.indexOf('\0', a + 1);
    const QString domain = QString::fromUtf8(a < 0 ? all : all.left(a));
    const QStringList values =
        a < 0 ? QStringList()
              : QString::fromUtf8(all.mid(a + 1, b < 0 ? -1 : b - a - 1)).split(u'|');
    const bool noFile = b < 0;
    const QByteArray before = noFile ? QByteArray() : all.mid(b + 1);

    orvex::SiteMetrics metrics;
    for (std::size_t k = 0; k < orvex::kSlotCount; ++k)
        metrics[k] = qsizetype(k) < values.size() ? values[qsizetype(k)] : QStringLiteral("X");

    const QString dir = DataDir();
    const QString path = orvex::HistoryPath(dir);
    QFile::remove(path);
    if (!noFile) {
        QFile f(path);
        Check(f.open(QIODevice::WriteOnly), "cannot write the history file for the fuzz run");
        f.write(before);
        f.close();
    }

    const bool saved = bool(orvex::SaveHistory(dir, domain, metrics));
    // A domain that cannot be queried never becomes a header: the file stays as it was.
    if (!orvex::IsQueryableAddress(domain)) {
        Check(!saved, "SaveHistory wrote a domain holding control characters", {domain});
        QFile f(path);
        const QByteArray after = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
        Check(noFile ? !QFile::exists(path) : after == before, "a refused save changed the file",
              {domain});
        return 0;
    }
    Check(saved, "SaveHistory failed on a writable file", {domain});

    QFile f(path);
    Check(f.open(QIODevice::ReadOnly), "the history file is gone after the save", {domain});
    const QByteArray after = f.readAll();
    f.close();

    const QString line = orvex::DayLine(QStringLiteral("2011-2-25"), metrics);
    const QByteArray expected = orvex::EncodeFileText(orvex::reference::SaveHistoryText(
                                    orvex::DecodeFileBytes(before), domain, line)) +
                                "\r\n";
    Check(after == expected, "the saved file differs from the text operation's bytes",
          {domain, QString::fromLatin1(before.toHex()), QString::fromLatin1(after.toHex()),
           QString::fromLatin1(expected.toHex())});
    return 0;
}
