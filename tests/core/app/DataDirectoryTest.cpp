// The data directory: beside the program when it may write there, in the user's XDG
// data directory otherwise, --home DIR above both; whichever is chosen is made.
//
// Cases where permissions matter run in a forked child; a test running as root drops
// to "nobody" there, since root writes past permissions.

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

#include "core/app/DataDirectory.h"

namespace orvex::test {
namespace {

constexpr uid_t kNobody = 65534;
constexpr int kNoPrivilegeDrop = 77;

// Runs fn in a forked child, as "nobody" when the test runs as root; the child's exit
// status: 0 when fn returned true, 1 when false, another value when it could not run.
int AsOrdinaryUser(const std::function<bool()>& fn) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
             ::setresuid(kNobody, kNobody, kNobody) != 0))
            ::_exit(kNoPrivilegeDrop);
        ::_exit(fn() ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status)
                             : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

void SetMode(const QString& path, mode_t mode) {
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

mode_t ModeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

class DataDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        // An ordinary user must reach what lies inside to be refused or allowed by it.
        SetMode(root.path(), 0777);
    }
    QString path(const char* name) const {
        return root.path() + QLatin1Char('/') + QString::fromUtf8(name);
    }
    QString makeDir(const char* name, mode_t mode) const {
        const QString dir = path(name);
        EXPECT_TRUE(QDir().mkpath(dir));
        SetMode(dir, mode);
        return dir;
    }
    QTemporaryDir root;
};

TEST_F(DataDirectoryTest, XdgDataDirectoryFollowsTheBaseDirectoryRules) {
    struct Case {
        const char* xdgDataHome;
        const char* userHome;
        const char* expected;
    };
    const Case cases[] = {
        {"/data/xdg", "/home/u", "/data/xdg/orvex"},
        {"/data/xdg/", "/home/u", "/data/xdg/orvex"},
        {"", "/home/u", "/home/u/.local/share/orvex"},
        {"relative/xdg", "/home/u", "/home/u/.local/share/orvex"},  // a relative value is ignored
        {"", "", ""},                                               // nowhere to go
    };
    for (const Case& c : cases)
        EXPECT_EQ(XdgDataDirectory(QString::fromUtf8(c.xdgDataHome), QString::fromUtf8(c.userHome)),
                  QString::fromUtf8(c.expected))
            << c.xdgDataHome << " | " << c.userHome;
}

TEST_F(DataDirectoryTest, WritableProgramDirectoryIsUsedAsItIs) {
    const QString program = makeDir("portable", 0755);
    const DataDirectoryChoice choice =
        ChooseDataDirectory({program, std::nullopt, path("xdg"), path("home")});
    ASSERT_TRUE(choice.ok()) << choice.error.toStdString();
    EXPECT_EQ(choice.path, program);
    EXPECT_FALSE(QFileInfo::exists(path("xdg")));
    EXPECT_FALSE(QFileInfo::exists(path("home")));
}

// An installed tree (PREFIX/bin beside PREFIX/share with the desktop entry) keeps its
// files in the XDG directory even where the user may write, as the window and the
// daily timer of that installation do; a build tree or an unpacked copy keeps them
// beside the program.
TEST_F(DataDirectoryTest, AnInstalledTreeUsesTheXdgDirectoryEvenWhereItMayWrite) {
    struct Case {
        const char* what;
        const char* programDir;
        const char* marker;  // a file made beside it, or nullptr
        bool installed;
    };
    const Case cases[] = {
        {"installed under a prefix", "prefix/bin",
         "prefix/share/applications/" ORVEX_APP_ID ".desktop", true},
        {"the same, written with a slash at the end", "prefix2/bin/",
         "prefix2/share/applications/" ORVEX_APP_ID ".desktop", true},
        {"a build tree", "build/bin", "build/data/" ORVEX_APP_ID ".desktop", false},
        {"an unpacked copy", "orvex-portable", "orvex-portable/" ORVEX_APP_ID ".desktop", false},
        {"a bin folder without the installation", "copy/bin", nullptr, false},
        {"another program's desktop entry", "other/bin", "other/share/applications/other.desktop",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString program = makeDir(c.programDir, 0755);
        if (c.marker) {
            const QString marker = path(c.marker);
            ASSERT_TRUE(QDir().mkpath(QFileInfo(marker).absolutePath()));
            QFile f(marker);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        EXPECT_EQ(IsInstalledProgramDirectory(program), c.installed);
        const DataDirectoryChoice choice =
            ChooseDataDirectory({program, std::nullopt, path("xdg"), path("home")});
        ASSERT_TRUE(choice.ok()) << choice.error.toStdString();
        EXPECT_EQ(choice.path,
                  c.installed ? path("xdg") + QStringLiteral("/orvex") : QDir::cleanPath(program));
    }
}

TEST_F(DataDirectoryTest, ReadOnlyProgramDirectoryFallsBackToXdgAndMakesIt) {
    const QString program = makeDir("installed/bin", 0555);
    const QString xdg = path("xdg-data");
    const QString expected = xdg + QStringLiteral("/orvex");
    // In the child, as an ordinary user; the parent looks at what was made.
    const int status = AsOrdinaryUser([&] {
        if (IsPortableProgramDirectory(program)) return false;
        const DataDirectoryChoice choice =
            ChooseDataDirectory({program, std::nullopt, xdg, path("home")});
        return choice.ok() && choice.path == expected;
    });
    ASSERT_NE(status, kNoPrivilegeDrop) << "could not become an ordinary user";
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(QFileInfo(expected).isDir());
    EXPECT_EQ(ModeOf(expected), mode_t(0700));  // the user's files are the user's alone
    EXPECT_EQ(QDir(program).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

TEST_F(DataDirectoryTest, WithoutXdgDataHomeTheHomeDirectoryIsUsed) {
    const QString program = makeDir("ro-bin", 0555);
    const QString home = makeDir("home", 0777);
    const int status = AsOrdinaryUser([&] {
        const DataDirectoryChoice choice =
            ChooseDataDirectory({program, std::nullopt, QString(), home});
        return choice.ok() && choice.path == home + QStringLiteral("/.local/share/orvex") &&
               QFileInfo(choice.path).isDir();
    });
    ASSERT_NE(status, kNoPrivilegeDrop);
    EXPECT_EQ(status, 0);
}

TEST_F(DataDirectoryTest, SystemProgramDirectoriesAreNeverPortable) {
    // Root may write into /usr/bin, but an installed program keeps no files there.
    for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin", "/usr"})
        EXPECT_FALSE(IsPortableProgramDirectory(QString::fromUtf8(dir))) << dir;
    EXPECT_FALSE(IsPortableProgramDirectory(QString()));
    EXPECT_FALSE(IsPortableProgramDirectory(path("not-there")));
    const DataDirectoryChoice choice =
        ChooseDataDirectory({QStringLiteral("/usr/bin"), std::nullopt, path("xdg"), QString()});
    ASSERT_TRUE(choice.ok()) << choice.error.toStdString();
    EXPECT_EQ(choice.path, path("xdg") + QStringLiteral("/orvex"));
}

TEST_F(DataDirectoryTest, NoProgramDirectoryAndNoHomeIsAnError) {
    const QString program = makeDir("ro", 0555);
    const int status = AsOrdinaryUser([&] {
        const DataDirectoryChoice choice =
            ChooseDataDirectory({program, std::nullopt, QString(), QString()});
        return !choice.ok() && !choice.usageError && choice.error.contains(program);
    });
    ASSERT_NE(status, kNoPrivilegeDrop);
    EXPECT_EQ(status, 0);
}

TEST_F(DataDirectoryTest, HomeIsMadeWithItsParentsAndWinsOverEverything) {
    const QString program = makeDir("portable", 0755);
    const QString home = path("a/b/c");
    const DataDirectoryChoice choice = ChooseDataDirectory({program, home, path("xdg"), QString()});
    ASSERT_TRUE(choice.ok()) << choice.error.toStdString();
    EXPECT_EQ(choice.path, home);
    EXPECT_TRUE(QFileInfo(home).isDir());
    EXPECT_FALSE(QFileInfo::exists(path("xdg")));

    // An existing one is used as it is, named relative or with a trailing slash.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(root.path()));
    for (const QString& name : QStringList{QStringLiteral("a/b/c"), QStringLiteral("a/b/c/"),
                                           home + QStringLiteral("/")}) {
        const DataDirectoryChoice again =
            ChooseDataDirectory({program, name, QString(), QString()});
        EXPECT_EQ(again.path, home) << name.toStdString();
    }
    QDir::setCurrent(before);
}

TEST_F(DataDirectoryTest, HomeThatCannotBeMadeNamesTheDirectoryAndTheReason) {
    QFile plain(path("plain-file"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    struct Case {
        QString home;
        const char* reason;
    };
    for (const Case& c : {Case{path("plain-file"), "Not a directory"},
                          Case{path("plain-file/below"), "Not a directory"}}) {
        const DataDirectoryChoice choice =
            ChooseDataDirectory({QString(), c.home, QString(), QString()});
        EXPECT_FALSE(choice.ok()) << c.home.toStdString();
        EXPECT_FALSE(choice.usageError);
        EXPECT_TRUE(choice.error.contains(c.home)) << choice.error.toStdString();
        EXPECT_TRUE(choice.error.contains(QString::fromUtf8(c.reason)))
            << choice.error.toStdString();
    }

    const QString locked = makeDir("locked", 0555);
    const QString below = locked + QStringLiteral("/data");
    const int status = AsOrdinaryUser([&] {
        const DataDirectoryChoice choice =
            ChooseDataDirectory({QString(), below, QString(), QString()});
        return !choice.ok() && choice.error.contains(below) &&
               choice.error.contains(QStringLiteral("Permission denied"));
    });
    ASSERT_NE(status, kNoPrivilegeDrop);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(QFileInfo::exists(below));
}

TEST_F(DataDirectoryTest, EmptyHomeIsAUsageError) {
    const DataDirectoryChoice choice =
        ChooseDataDirectory({makeDir("portable", 0755), QString(), QString(), QString()});
    EXPECT_FALSE(choice.ok());
    EXPECT_TRUE(choice.usageError);
}

}  // namespace
}  // namespace orvex::test
