// Atomic rewrites: the old file survives every failure, permissions stay, and a read
// tells a missing file from one that cannot be read. Every failure names the file and
// the system's reason.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <cstring>
#include <future>

#include "core/base/AtomicFile.h"

namespace orvex {
namespace {

class AtomicFileTest : public ::testing::Test {
protected:
    QString path(const QString& name = QStringLiteral("config.ini")) const {
        return m_dir.filePath(name);
    }
    QStringList entries() const {
        return QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    QTemporaryDir m_dir;
};

TEST_F(AtomicFileTest, WritesAndReplaces) {
    ASSERT_TRUE(WriteFileAtomically(path(), "one"));
    ASSERT_TRUE(WriteFileAtomically(path(), "two, longer"));
    const FileRead r = ReadWholeFile(path());
    EXPECT_EQ(r.status, ReadStatus::Ok);
    EXPECT_EQ(r.bytes, QByteArray("two, longer"));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("config.ini")});  // no temporary left
    ASSERT_TRUE(WriteFileAtomically(path(), QByteArray()));
    EXPECT_EQ(ReadWholeFile(path()).status, ReadStatus::Ok);
    EXPECT_TRUE(ReadWholeFile(path()).bytes.isEmpty());
}

TEST_F(AtomicFileTest, PartFilesOfDeadWritersGoAndThoseOfLiveOnesStay) {
    // A writer killed before its rename left ".config.ini.dead01"; another writer is
    // busy with ".config.ini.live01" and holds its lock.
    for (const char* name : {".config.ini.dead01", ".config.ini.live01", ".other.ini.dead02"}) {
        QFile f(path(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("part");
    }
    const int live =
        ::open(QFile::encodeName(path(QStringLiteral(".config.ini.live01"))).constData(), O_RDONLY);
    ASSERT_GE(live, 0);
    ASSERT_EQ(::flock(live, LOCK_EX), 0);
    ASSERT_TRUE(WriteFileAtomically(path(), "new"));
    ::close(live);
    EXPECT_EQ(entries(),
              (QStringList{QStringLiteral(".config.ini.live01"),
                           QStringLiteral(".other.ini.dead02"), QStringLiteral("config.ini")}));
}

TEST_F(AtomicFileTest, KeepsPermissions) {
    ASSERT_TRUE(WriteFileAtomically(path(), "old"));
    ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), 0640), 0);
    ASSERT_TRUE(WriteFileAtomically(path(), "new"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode_t(0640));
}

TEST_F(AtomicFileTest, NewFileFollowsTheUmask) {
    const mode_t saved = ::umask(027);
    const bool written = bool(WriteFileAtomically(path(), "new"));
    ::umask(saved);
    ASSERT_TRUE(written);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode_t(0640));
}

TEST_F(AtomicFileTest, ReadOnlyDirectoryFailsAndKeepsTheOldFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only directories";
    ASSERT_TRUE(WriteFileAtomically(path(), "old"));
    const QByteArray dir = QFile::encodeName(m_dir.path());
    ASSERT_EQ(::chmod(dir.constData(), 0555), 0);
    const FileResult written = WriteFileAtomically(path(), "new");
    ::chmod(dir.constData(), 0755);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().code, EACCES);
    EXPECT_EQ(written.message(), QStringLiteral("cannot write %1: Permission denied").arg(path()));
    EXPECT_EQ(ReadWholeFile(path()).bytes, QByteArray("old"));
}

TEST_F(AtomicFileTest, FullDiskKeepsTheOldFile) {
    // A file size limit makes the write fail part way, as a full disk would; it works
    // for root too.
    ASSERT_TRUE(WriteFileAtomically(path(), "old"));
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const FileResult written = WriteFileAtomically(path(), QByteArray(100000, 'n'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().code, EFBIG);
    EXPECT_EQ(written.message(), QStringLiteral("cannot write %1: %2")
                                     .arg(path(), QString::fromLocal8Bit(std::strerror(EFBIG))));
    EXPECT_EQ(ReadWholeFile(path()).bytes, QByteArray("old"));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("config.ini")});
}

TEST_F(AtomicFileTest, FailsCleanlyWhereNothingCanBeWritten) {
    EXPECT_FALSE(WriteFileAtomically(path(QStringLiteral("no/such/dir/config.ini")), "x"));
    EXPECT_FALSE(WriteFileAtomically(QStringLiteral("/proc/orvex-test.ini"), "x"));
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("sub")));
    const FileResult onDirectory = WriteFileAtomically(path(QStringLiteral("sub")), "x");
    ASSERT_FALSE(onDirectory);
    EXPECT_EQ(onDirectory.error().reason, QStringLiteral("Is a directory"));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("sub"))).isDir());
    const FileResult noDirectory =
        WriteFileAtomically(path(QStringLiteral("no/such/dir/config.ini")), "x");
    ASSERT_FALSE(noDirectory);
    EXPECT_EQ(noDirectory.error().code, ENOENT);
    EXPECT_TRUE(noDirectory.message().contains(QStringLiteral("no/such/dir/config.ini")));
}

TEST_F(AtomicFileTest, SymbolicLinkStaysALink) {
    ASSERT_TRUE(WriteFileAtomically(path(QStringLiteral("real.ini")), "old"));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("real.ini")), path()));
    ASSERT_TRUE(WriteFileAtomically(path(), "new"));
    EXPECT_TRUE(QFileInfo(path()).isSymLink());
    EXPECT_EQ(ReadWholeFile(path(QStringLiteral("real.ini"))).bytes, QByteArray("new"));
}

TEST_F(AtomicFileTest, ReadTellsMissingFromUnreadable) {
    EXPECT_EQ(ReadWholeFile(path()).status, ReadStatus::Missing);
    EXPECT_EQ(ReadWholeFile(path(QStringLiteral("no/such/file"))).status, ReadStatus::Missing);
    if (::geteuid() != 0) {
        ASSERT_TRUE(WriteFileAtomically(path(), "secret"));
        ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), 0), 0);
        const FileRead r = ReadWholeFile(path());
        EXPECT_EQ(r.status, ReadStatus::Unreadable);
        EXPECT_EQ(r.error.message(),
                  QStringLiteral("cannot read %1: Permission denied").arg(path()));
    }
}

// A FIFO in a data file's place used to hang its reader in open() until some writer
// came; a device would be read for ever. Each is refused at once, by name. The bound
// only catches a hang: a read that blocks is released by opening the FIFO's other end.
TEST_F(AtomicFileTest, OnlyRegularFilesAreReadAndReplaced) {
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("dir")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("fifo"))).constData(), 0600), 0);
    struct Case {
        QString path;
        const char* reason;
    };
    const Case cases[] = {
        {path(QStringLiteral("fifo")), "is a FIFO (named pipe), not a regular file"},
        {path(QStringLiteral("dir")), "Is a directory"},
        {QStringLiteral("/dev/zero"), "is a device, not a regular file"},
        {QStringLiteral("/dev/null"), "is a device, not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        auto read = std::async(std::launch::async, [&] { return ReadWholeFile(c.path); });
        if (read.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << "the read hangs";
            const int writer = ::open(QFile::encodeName(c.path).constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
        }
        const FileRead r = read.get();
        EXPECT_EQ(r.status, ReadStatus::Unreadable);
        EXPECT_EQ(r.error.message(),
                  QStringLiteral("cannot read %1: %2").arg(c.path, QString::fromLatin1(c.reason)));
    }
    // Nor is a FIFO replaced by a file.
    const FileResult written = WriteFileAtomically(path(QStringLiteral("fifo")), "x");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().reason, QStringLiteral("is a FIFO (named pipe), not a regular file"));
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(path(QStringLiteral("fifo"))).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
}  // namespace orvex
