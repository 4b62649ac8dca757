// The history file and the settings file when the disk does not cooperate: a directory
// that cannot be written, a file that cannot be read, a full disk, and a process killed
// at random moments while it saves. Whatever happens, the file keeps its old text or
// holds the new one, byte for byte, never a third; a save that cannot be made reports
// false and leaves nothing behind.
//
// The operations run in a forked child where the fault needs a process of its own: a
// file-size limit (the full disk), a kill, and a user that permissions apply to (a
// test running as root drops to "nobody" in the child, since root reads and writes
// past permissions). The child calls the core functions only and leaves with _exit.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <random>
#include <thread>
#include <type_traits>

#include "core/base/DataDirLock.h"
#include "core/base/DateText.h"
#include "core/base/FileCodec.h"
#include "core/base/ProfileFile.h"
#include "core/history/HistoryFile.h"
#include "support/HistoryTextReference.h"

namespace orvex::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr uid_t kNobody = 65534;
constexpr int kNoPrivilegeDrop = 77;  // the child could not become an ordinary user

QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray("<unreadable>");
    return f.readAll();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
    f.close();
}

// Files in dir other than the ones named and the directory's lock file (which every
// writer leaves for the next): what a failed or killed save left behind.
QStringList Leftovers(const QString& dir, const QStringList& expected) {
    QStringList rest;
    const QString lock = QFileInfo(DataDirLockPath(dir)).fileName();
    for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (!expected.contains(name) && name != lock) rest << name;
    return rest;
}

// Runs fn in a forked child (as "nobody" when dropRoot is set and the test is root);
// returns the child's exit status: 0 when fn succeeded (true), 1 when it failed, another
// value when the child died or could not drop its privileges. A FileResult's message
// comes back in *message.
template <typename Fn>
int InChild(const Fn& fn, bool dropRoot, const std::function<void()>& setUp = {},
            QString* message = nullptr) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return -1;
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        ::close(pipeFds[0]);
        if (dropRoot && ::geteuid() == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
                ::setresuid(kNobody, kNobody, kNobody) != 0)
                ::_exit(kNoPrivilegeDrop);
        }
        if (setUp) setUp();
        const auto result = fn();
        if constexpr (std::is_same_v<std::decay_t<decltype(result)>, FileResult>) {
            const QByteArray text = result.message().toUtf8();
            if (::write(pipeFds[1], text.constData(), size_t(text.size())) < 0) ::_exit(3);
        }
        ::_exit(bool(result) ? 0 : 1);
    }
    ::close(pipeFds[1]);
    QByteArray text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        text.append(buffer, qsizetype(n));
    }
    ::close(pipeFds[0]);
    if (message) *message = QString::fromUtf8(text);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// A history of many domains and days: about 4 MB, GBK, CR LF, as the program writes it.
QString LargeHistory(int domains, int days) {
    QString text;
    for (int d = 0; d < domains; ++d) {
        if (d) text += QStringLiteral("\r\n");
        text += QStringLiteral("[site%1.example]").arg(d);
        for (int day = 1; day <= days; ++day)
            text += QStringLiteral("\r\n2010-%1-%2=%3/%4|%5/12|X/X|98/12|110/20|64/9|30/5|%6")
                        .arg(1 + day / 28)
                        .arg(1 + day % 28)
                        .arg(1000 + d)
                        .arg(day * 7)
                        .arg(d * 3 + day)
                        .arg(800000 - d);
    }
    return text;
}

SiteMetrics Metrics(int seed) {
    SiteMetrics m;
    for (std::size_t k = 0; k < kSlotCount; ++k) m[k] = QString::number(seed * 31 + int(k) * 1000);
    m[SlotIndex(Slot::YahooIndexed)] = QStringLiteral("X");
    m[SlotIndex(Slot::AlexaRank)] = QString::number(seed).repeated(1 + seed % 5);  // lengths vary
    return m;
}

class FileFaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // An ordinary user must reach the directory to be refused by it.
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        SetClockForTesting([] { return QDateTime(QDate(2011, 2, 25), QTime(10, 0)); });
        history = HistoryPath(dir.path());
        config = dir.path() + QStringLiteral("/config.ini");
    }
    void TearDown() override {
        ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
        SetClockForTesting({});
    }
    // The result of the text operation, as the file holds it after a save.
    static QByteArray SavedBytes(const QByteArray& before, const QString& domain,
                                 const SiteMetrics& m) {
        const QString line = DayLine(QStringLiteral("2011-2-25"), m);
        return EncodeFileText(reference::SaveHistoryText(DecodeFileBytes(before), domain, line)) +
               "\r\n";
    }

    QTemporaryDir dir;
    QString history;
    QString config;
};

// ---------------------------------------------------------------- permissions

TEST_F(FileFaultTest, ReadOnlyDirectoryKeepsBothFilesAsTheyWere) {
    const QByteArray oldHistory = EncodeFileText(LargeHistory(20, 5)) + "\r\n";
    const QByteArray oldConfig =
        EncodeFileText(QStringLiteral("[section]\r\nurl=a.example,例子.example\r\n"));
    WriteBytes(history, oldHistory);
    WriteBytes(config, oldConfig);
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0555), 0);

    const QString d = dir.path();
    struct Case {
        const char* what;
        std::function<FileResult()> op;
    };
    const Case cases[] = {
        {"SaveHistory",
         [&] { return SaveHistory(d, QStringLiteral("site3.example"), Metrics(1)); }},
        {"SaveHistory of a new domain",
         [&] { return SaveHistory(d, QStringLiteral("new.example"), Metrics(2)); }},
        {"DeleteHistoryDomain",
         [&] { return DeleteHistoryDomain(d, QStringLiteral("site1.example")); }},
        {"WriteHistoryText", [&] { return reference::WriteHistoryText(d, QStringLiteral("[x]")); }},
        {"WriteProfileString",
         [&] {
             return WriteProfileString(config, QStringLiteral("section"), QStringLiteral("url"),
                                       QStringLiteral("b.example"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString message;
        const int status = InChild(c.op, true, {}, &message);
        if (status == kNoPrivilegeDrop) GTEST_SKIP() << "cannot run as an ordinary user here";
        EXPECT_EQ(status, 1) << "the write did not report its failure";
        // Named, with the system's reason: the lock file cannot be made, or the new copy.
        EXPECT_TRUE(message.endsWith(QStringLiteral(": Permission denied")) && message.contains(d))
            << message.toStdString();
        std::printf("[ figures  ] read-only directory, %s: %s\n", c.what, qPrintable(message));
        EXPECT_EQ(ReadBytes(history), oldHistory);
        EXPECT_EQ(ReadBytes(config), oldConfig);
        EXPECT_EQ(Leftovers(d, {QStringLiteral("history.txt"), QStringLiteral("config.ini")}),
                  QStringList());
    }
    // Reading still works.
    const int reads = InChild(
        [&] {
            const std::optional<QString> text = reference::ReadHistoryText(d);
            const std::optional<std::optional<QString>> url =
                ReadProfileString(config, QStringLiteral("section"), QStringLiteral("url"));
            return text && EncodeFileText(*text) == oldHistory && url &&
                   *url == QStringLiteral("a.example,例子.example");
        },
        true);
    EXPECT_EQ(reads, 0);
}

TEST_F(FileFaultTest, UnreadableFilesAreNeverRewritten) {
    const QByteArray oldHistory = EncodeFileText(LargeHistory(5, 3)) + "\r\n";
    const QByteArray oldConfig = QByteArrayLiteral("[section]\r\nurl=a.example\r\n");
    WriteBytes(history, oldHistory);
    WriteBytes(config, oldConfig);
    // Write permission without read permission, in a directory the child may write: a
    // rewrite would succeed, and must not happen, because its text was never read.
    const bool root = ::geteuid() == 0;
    const QByteArray dirName = QFile::encodeName(dir.path());
    if (root) {
        ASSERT_EQ(::chown(dirName.constData(), kNobody, kNobody), 0);
        ASSERT_EQ(::chown(QFile::encodeName(history).constData(), kNobody, kNobody), 0);
        ASSERT_EQ(::chown(QFile::encodeName(config).constData(), kNobody, kNobody), 0);
    }
    auto permissions = [&](mode_t mode) {
        ASSERT_EQ(::chmod(QFile::encodeName(history).constData(), mode), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(config).constData(), mode), 0);
    };

    const QString d = dir.path();
    struct Case {
        const char* what;
        std::function<FileResult()> op;
    };
    const Case cases[] = {
        {"ReadHistoryText", [&] { return reference::ReadHistoryText(d).result(); }},
        {"SaveHistory",
         [&] { return SaveHistory(d, QStringLiteral("site1.example"), Metrics(3)); }},
        {"DeleteHistoryDomain",
         [&] { return DeleteHistoryDomain(d, QStringLiteral("site1.example")); }},
        {"ReadProfileString",
         [&] {
             return ReadProfileString(config, QStringLiteral("section"), QStringLiteral("url"))
                 .result();
         }},
        {"WriteProfileString",
         [&] {
             return WriteProfileString(config, QStringLiteral("section"), QStringLiteral("url"),
                                       QStringLiteral("b.example"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        permissions(0200);
        QString message;
        const int status = InChild(c.op, true, {}, &message);
        permissions(0600);
        if (status == kNoPrivilegeDrop) GTEST_SKIP() << "cannot run as an ordinary user here";
        EXPECT_EQ(status, 1);
        const QString file =
            QString::fromLatin1(c.what).contains(QLatin1String("Profile")) ? config : history;
        EXPECT_EQ(message, QStringLiteral("cannot read %1: Permission denied").arg(file));
        EXPECT_EQ(ReadBytes(history), oldHistory);
        EXPECT_EQ(ReadBytes(config), oldConfig);
        EXPECT_EQ(Leftovers(d, {QStringLiteral("history.txt"), QStringLiteral("config.ini")}),
                  QStringList());
    }
    // The same writes go through once the files can be read: the refusal above was the
    // unreadable file's, not the directory's.
    EXPECT_EQ(
        InChild([&] { return SaveHistory(d, QStringLiteral("site1.example"), Metrics(3)); }, true),
        0);
    EXPECT_EQ(ReadBytes(history),
              SavedBytes(oldHistory, QStringLiteral("site1.example"), Metrics(3)));
    if (root) {
        ASSERT_EQ(::chown(dirName.constData(), 0, 0), 0);
    }
}

// ---------------------------------------------------------------- a full disk

// The child may write files up to limit bytes; a longer write fails with EFBIG, as on
// a disk that fills up in the middle of the new file.
void LimitFileSize(rlim_t limit) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit r{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &r);
}

TEST_F(FileFaultTest, FullDiskKeepsTheOldHistoryAndLeavesNoPartFile) {
    const QByteArray old = EncodeFileText(LargeHistory(2000, 30)) + "\r\n";
    WriteBytes(history, old);
    const QString d = dir.path();
    const SiteMetrics m = Metrics(7);
    const QByteArray next = SavedBytes(old, QStringLiteral("site1000.example"), m);
    ASSERT_GT(next.size(), old.size());
    std::printf("[ figures  ] full disk: history of %lld bytes, new text %lld bytes\n",
                (long long)old.size(), (long long)next.size());

    // Room for nothing, for part of the file, and for all but its last byte.
    for (const rlim_t limit :
         {rlim_t(0), rlim_t(4096), rlim_t(old.size() / 2), rlim_t(next.size() - 1)}) {
        SCOPED_TRACE(limit);
        const int status =
            InChild([&] { return SaveHistory(d, QStringLiteral("site1000.example"), m); }, false,
                    [limit] { LimitFileSize(limit); });
        EXPECT_EQ(status, 1) << "a save on a full disk did not report its failure";
        EXPECT_EQ(ReadBytes(history), old);
        EXPECT_EQ(Leftovers(d, {QStringLiteral("history.txt")}), QStringList());
    }
    // With room enough the same save goes through.
    EXPECT_EQ(InChild([&] { return SaveHistory(d, QStringLiteral("site1000.example"), m); }, false,
                      [&] { LimitFileSize(rlim_t(next.size())); }),
              0);
    EXPECT_EQ(ReadBytes(history), next);
}

TEST_F(FileFaultTest, FullDiskKeepsTheOldSettings) {
    QByteArray old = QByteArrayLiteral("[section]\r\nurl=");
    for (int i = 0; i < 2000; ++i) old += "site" + QByteArray::number(i) + ".example,";
    old += "\r\n";
    WriteBytes(config, old);
    for (const rlim_t limit : {rlim_t(0), rlim_t(old.size() / 2), rlim_t(old.size())}) {
        SCOPED_TRACE(limit);
        const int status = InChild(
            [&] {
                return WriteProfileString(config, QStringLiteral("section"), QStringLiteral("url"),
                                          QString::fromLatin1(old.mid(15, old.size() - 17)) +
                                              QStringLiteral(",more.example"));
            },
            false, [limit] { LimitFileSize(limit); });
        EXPECT_EQ(status, 1);
        EXPECT_EQ(ReadBytes(config), old);
        EXPECT_EQ(Leftovers(dir.path(), {QStringLiteral("config.ini")}), QStringList());
    }
}

// A disk that is really full: a small tmpfs, mounted in a mount namespace of the child
// alone (as root, or in a user namespace of its own otherwise), filled to its last
// byte. The save names the file and gives the system's reason, and so does orvex-cli,
// which the child then runs on the same directory.
TEST_F(FileFaultTest, ReallyFullDiskNamesTheFileAndTheReason) {
    const QString disk = dir.path() + QStringLiteral("/disk");
    ASSERT_TRUE(QDir().mkpath(disk));
    const QString cliErr = dir.path() + QStringLiteral("/cli-stderr.txt");
    const QByteArray diskName = QFile::encodeName(disk);
    const QByteArray errName = QFile::encodeName(cliErr);
    const QByteArray cli = QByteArrayLiteral(ORVEX_BIN_DIR "/orvex-cli");
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    auto writeFile = [](const char* path, const QByteArray& text) {
        const int fd = ::open(path, O_WRONLY);
        if (fd < 0) return false;
        const bool ok = ::write(fd, text.constData(), size_t(text.size())) == text.size();
        ::close(fd);
        return ok;
    };
    QString message;
    const int status = InChild(
        [&]() -> FileResult {
            if (uid == 0) {
                if (::unshare(CLONE_NEWNS) != 0) ::_exit(kNoPrivilegeDrop);
            } else {
                if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) ::_exit(kNoPrivilegeDrop);
                writeFile("/proc/self/setgroups", "deny");
                if (!writeFile("/proc/self/uid_map", "0 " + QByteArray::number(uid) + " 1") ||
                    !writeFile("/proc/self/gid_map", "0 " + QByteArray::number(gid) + " 1"))
                    ::_exit(kNoPrivilegeDrop);
            }
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("tmpfs", diskName.constData(), "tmpfs", 0, "size=256k") != 0)
                ::_exit(kNoPrivilegeDrop);
            {
                QFile history(HistoryPath(disk));
                if (!history.open(QIODevice::WriteOnly) ||
                    history.write(EncodeFileText(LargeHistory(60, 20)) + "\r\n") < 0)
                    ::_exit(4);
            }
            // Every block that is left goes into a filler file.
            const QByteArray fillerName = diskName + "/filler";
            const int filler = ::open(fillerName.constData(), O_WRONLY | O_CREAT, 0600);
            const QByteArray block(4096, 'f');
            while (::write(filler, block.constData(), size_t(block.size())) > 0) {
            }
            while (::write(filler, block.constData(), 1) > 0) {
            }
            ::close(filler);
            const FileResult saved = SaveHistory(disk, QStringLiteral("site1.example"), Metrics(5));
            // orvex-cli on the same full disk, its standard error into a file outside it.
            std::fflush(nullptr);
            const pid_t child = ::fork();
            if (child == 0) {
                const int err = ::open(errName.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                ::dup2(err, 2);
                ::execl(cli.constData(), cli.constData(), "--home", diskName.constData(), "history",
                        "delete", "site2.example", static_cast<char*>(nullptr));
                ::_exit(127);
            }
            int cliStatus = 0;
            ::waitpid(child, &cliStatus, 0);
            const QByteArray code =
                QByteArray::number(WIFEXITED(cliStatus) ? WEXITSTATUS(cliStatus) : -1);
            const int fd = ::open(errName.constData(), O_WRONLY | O_APPEND);
            if (fd >= 0) {
                const QByteArray tail = "exit " + code + "\n";
                if (::write(fd, tail.constData(), size_t(tail.size())) < 0) {
                }
                ::close(fd);
            }
            return saved;
        },
        false, {}, &message);
    if (status == kNoPrivilegeDrop) GTEST_SKIP() << "no mount namespace for a tmpfs here";
    EXPECT_EQ(status, 1) << "a save on a full disk did not report its failure";
    EXPECT_EQ(message,
              QStringLiteral("cannot write %1: No space left on device").arg(HistoryPath(disk)));
    const QByteArray err = ReadBytes(cliErr);
    EXPECT_EQ(err, "orvex-cli: cannot write " + QFile::encodeName(HistoryPath(disk)) +
                       ": No space left on device\nexit 1\n");
    std::printf("[ figures  ] full tmpfs: SaveHistory: %s; orvex-cli history delete: %s",
                qPrintable(message), err.constData());
    // The namespace went with the child: the directory is empty again out here.
    EXPECT_FALSE(QFile::exists(HistoryPath(disk)));
}

// ---------------------------------------------------------------- killed while saving

struct KillTally {
    int oldText = 0;
    int newText = 0;
    int third = 0;
    long long saveUs = 0;
};

// Runs saves in a child and kills it after a random delay that spans the whole save, so
// that kills land before, in and after the write, the flush and the rename.
template <typename Expected, typename Save>
KillTally KillDuringSaves(const QString& path, int rounds, Expected expected, Save save,
                          unsigned seed) {
    KillTally t;
    // How long one save takes here, measured in a child like the ones below.
    {
        const Clock::time_point start = Clock::now();
        const QByteArray before = ReadBytes(path);
        InChild([&] { return save(0); }, false);
        t.saveUs =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
        WriteBytes(path, before);
    }
    std::mt19937 random(seed);
    std::uniform_int_distribution<long long> delay(0, 2 * t.saveUs);
    for (int round = 1; round <= rounds; ++round) {
        const QByteArray before = ReadBytes(path);
        const QByteArray after = expected(before, round);
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) ::_exit(save(round) ? 0 : 1);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(pid, SIGKILL);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        const QByteArray now = ReadBytes(path);
        if (now == before)
            ++t.oldText;
        else if (now == after)
            ++t.newText;
        else
            ++t.third;
    }
    return t;
}

TEST_F(FileFaultTest, KilledSavesLeaveTheOldOrTheNewHistoryNeverAThird) {
    WriteBytes(history, EncodeFileText(LargeHistory(2000, 30)) + "\r\n");
    const QString d = dir.path();
    // Each round saves another domain's day line, so every round changes the file.
    auto domain = [](int round) {
        return QStringLiteral("site%1.example").arg((round * 37) % 2100);
    };
    const KillTally t = KillDuringSaves(
        history, 200,
        [&](const QByteArray& before, int round) {
            return SavedBytes(before, domain(round), Metrics(round));
        },
        [&](int round) { return SaveHistory(d, domain(round), Metrics(round)); }, 20110225u);
    const QStringList left = Leftovers(d, {QStringLiteral("history.txt")});
    std::printf(
        "[ figures  ] kill during save: 200 saves of a %lld-byte history (one save %lld us): "
        "old text %d, new text %d, anything else %d; %lld part files left\n",
        (long long)QFileInfo(history).size(), t.saveUs, t.oldText, t.newText, t.third,
        (long long)left.size());
    EXPECT_EQ(t.third, 0);
    EXPECT_EQ(t.oldText + t.newText, 200);
    // The history still reads and saves.
    const QByteArray before = ReadBytes(history);
    ASSERT_TRUE(SaveHistory(d, QStringLiteral("after.example"), Metrics(1)));
    EXPECT_EQ(ReadBytes(history), SavedBytes(before, QStringLiteral("after.example"), Metrics(1)));
}

// A save killed after it created its new file and before the rename leaves that file
// (".history.txt.XXXXXX", as large as the history) beside it; the next save removes
// every such file that no live writer holds.
TEST_F(FileFaultTest, PartFilesOfKilledSavesDoNotStayBehind) {
    WriteBytes(history, EncodeFileText(LargeHistory(2000, 30)) + "\r\n");
    const QString d = dir.path();
    KillDuringSaves(
        history, 50,
        [&](const QByteArray& before, int round) {
            return SavedBytes(before, QStringLiteral("x.example"), Metrics(round));
        },
        [&](int round) { return SaveHistory(d, QStringLiteral("x.example"), Metrics(round)); }, 7u);
    ASSERT_TRUE(SaveHistory(d, QStringLiteral("after.example"), Metrics(1)));
    EXPECT_EQ(Leftovers(d, {QStringLiteral("history.txt")}), QStringList());
}

TEST_F(FileFaultTest, KilledSettingsWritesLeaveTheOldOrTheNewFile) {
    QByteArray start = QByteArrayLiteral("; 域名列表\r\n[section]\r\nurl=a.example\r\n[other]\r\n");
    for (int i = 0; i < 20000; ++i) start += "key" + QByteArray::number(i) + "=value\r\n";
    WriteBytes(config, EncodeFileText(QString::fromUtf8(start)));
    auto value = [](int round) {
        return QStringLiteral("round%1.example,例子.example").arg(round);
    };
    const KillTally t = KillDuringSaves(
        config, 200,
        [&](const QByteArray& before, int round) {
            // The settings writer changes the one key line and keeps every other byte.
            QByteArray b = before;
            const qsizetype at = b.indexOf("\r\nurl=") + 6;
            const qsizetype end = b.indexOf("\r\n", at);
            b.replace(at, end - at, EncodeFileText(value(round)));
            return b;
        },
        [&](int round) {
            return WriteProfileString(config, QStringLiteral("section"), QStringLiteral("url"),
                                      value(round));
        },
        19u);
    std::printf(
        "[ figures  ] kill during settings write: 200 writes of a %lld-byte config.ini (one write "
        "%lld us): "
        "old %d, new %d, anything else %d\n",
        (long long)QFileInfo(config).size(), t.saveUs, t.oldText, t.newText, t.third);
    EXPECT_EQ(t.third, 0);
    EXPECT_EQ(t.oldText + t.newText, 200);
    EXPECT_TRUE(
        ReadProfileString(config, QStringLiteral("section"), QStringLiteral("url")).has_value());
}

}  // namespace
}  // namespace orvex::test
