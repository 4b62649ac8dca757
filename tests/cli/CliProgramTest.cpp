// orvex-cli as a program: --help and --version, and where it keeps its files (a --home
// that does not exist yet, one that cannot be made, a copy in a directory it may not
// write).

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "core/update/UpdateCheck.h"
#include "support/CliRunner.h"
#include "support/ScopedEnv.h"

namespace orvex::test {
namespace {

QString U(const char* text) { return QString::fromUtf8(text); }

TEST(CliProgram, HelpNamesEveryCommandAndOption) {
    QTemporaryDir home;
    for (const QStringList& call : {QStringList{U("--help")}, QStringList{U("-h")},
                                    QStringList{U("--home"), home.path(), U("--help")}}) {
        const CliResult r = RunCli(call);
        EXPECT_EQ(r.exitCode, 0) << call.join(U(" ")).toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
        for (const char* word : {"usage: orvex-cli", "fetch", "probe", "query", "batch", "detail",
                                 "weight", "history", "domains", "update-check", "--home DIR",
                                 "--json", "--help", "--version", "exit status"})
            EXPECT_TRUE(r.out.contains(word)) << word << " missing from:\n" << r.out.constData();
    }
}

TEST(CliProgram, VersionIsTheNameAndTheProgramsOwnVersion) {
    // The same version text as the update check compares with the server's.
    const CliResult r = RunCli({U("--version")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(QString::fromUtf8(r.out), U("orvex-cli ") + OwnVersionText() + U("\n"));
    EXPECT_TRUE(r.err.isEmpty());
}

TEST(CliProgram, HelpAfterACommandPrintsItsUsage) {
    QTemporaryDir home;
    const CliResult r = RunCli({U("--home"), home.path(), U("query"), U("--help")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.startsWith("usage: orvex-cli [--home DIR] query")) << r.out.constData();
    EXPECT_TRUE(QDir(home.path()).isEmpty());  // nothing ran
}

// What orvex-cli says for people is in the locale's language, from the first word it reads
// (an unknown option is refused before anything else is set up) to the end of a run:
// Chinese under zh_*, English under any other.
TEST(CliProgram, MessagesFollowTheLocale) {
    QTemporaryDir home;
    const QString config = QDir::toNativeSeparators(home.path() + U("/config.ini"));
    const QString notify = home.path() + U("/notify.ini");
    // The core's messages as well: a notify.ini problem is written in Chinese.
    QTemporaryDir configured;
    const QString badNotify = configured.path() + U("/notify.ini");
    {
        QFile ini(badNotify);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[nosuch]\n");
    }
    struct Case {
        QStringList args;
        int exitCode;
        QString english, chinese;  // stderr
    };
    const Case cases[] = {
        {{U("query"), U("--nosuch")},
         2,
         U("orvex-cli: unknown option --nosuch\n"
           "usage: orvex-cli [--home DIR] query [--save] [--report] [--json] DOMAIN\n"),
         U("orvex-cli：未知选项 --nosuch\n"
           "用法：orvex-cli [--home DIR] query [--save] [--report] [--json] DOMAIN\n")},
        {{U("--home"), home.path(), U("batch")},
         1,
         U("orvex-cli: the saved domain list is empty (%1): nothing to query; save domains in "
           "the window's domain list or with orvex-cli domains save FILE\n")
             .arg(config),
         U("orvex-cli：保存的域名列表是空的（%1），没有可查询的域名；请在窗口的域名列表中保存域名，"
           "或运行 orvex-cli domains save FILE\n")
             .arg(config)},
        {{U("--home"), home.path(), U("notify"), U("test")},
         0,
         U("orvex-cli: no %1: no channel to test\n").arg(notify),
         U("orvex-cli：没有 %1，没有可以测试的通道\n").arg(notify)},
        {{U("--home"), configured.path(), U("notify"), U("test")},
         0,
         U("orvex-cli: %1:1: unknown section [nosuch] (it should be rules, wecom, dingtalk, "
           "feishu, webhook or smtp)\norvex-cli: notify.ini names no channel that can send\n")
             .arg(badNotify),
         U("orvex-cli：%1:1: 未知的节 [nosuch]（应为 rules、wecom、dingtalk、feishu、webhook 或 "
           "smtp）\norvex-cli：notify.ini 中没有可以发送的通道\n")
             .arg(badNotify)},
    };
    for (const Case& c : cases) {
        for (const char* locale : {"C.UTF-8", "en_US.UTF-8", "zh_CN.UTF-8", "zh_TW.UTF-8"}) {
            SCOPED_TRACE(c.args.join(u' ').toStdString() + " under " + locale);
            const ScopedEnv lcAll("LC_ALL", QByteArray(locale));
            const CliResult r = RunCli(c.args);
            EXPECT_EQ(r.exitCode, c.exitCode);
            EXPECT_EQ(QString::fromUtf8(r.err),
                      QByteArray(locale).startsWith("zh_") ? c.chinese : c.english);
        }
    }

    const ScopedEnv lcAll("LC_ALL", QByteArray("zh_CN.UTF-8"));
    const CliResult help = RunCli({U("--help")});
    EXPECT_EQ(help.exitCode, 0);
    const QString text = QString::fromUtf8(help.out);
    EXPECT_TRUE(text.startsWith(U("orvex-cli：不带窗口的Orvex站长工具箱。")))
        << help.out.constData();
    for (const char* words : {"\n用法：orvex-cli [--home DIR]", "\n命令：\n  batch", "\n选项：\n",
                              "显示本帮助", "\n退出状态："})
        EXPECT_TRUE(text.contains(U(words))) << words << " missing from:\n" << help.out.constData();
}

TEST(CliProgram, HomeThatDoesNotExistIsMade) {
    QTemporaryDir parent;
    const QString home = parent.path() + U("/new/data");
    const CliResult r =
        RunCli({U("--home"), home, U("domains"), U("save"), U("-")}, "a.example\nb.example\n");
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(QFileInfo(home + U("/config.ini")).isFile());
    EXPECT_EQ(RunCli({U("domains"), U("--home"), home}).out, "a.example\nb.example\n");
}

TEST(CliProgram, HomeThatCannotBeMadeIsAFileError) {
    QTemporaryDir parent;
    QFile plain(parent.path() + U("/plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString home = plain.fileName() + U("/data");
    const CliResult r = RunCli({U("--home"), home, U("domains")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.contains(home.toUtf8())) << r.err.constData();
    EXPECT_TRUE(r.err.contains("Not a directory")) << r.err.constData();

    const CliResult empty = RunCli({U("--home"), QString(), U("domains")});
    EXPECT_EQ(empty.exitCode, 2);
    EXPECT_FALSE(empty.err.isEmpty());
}

// A copy of orvex-cli in a directory that its user may not write, as under /usr/bin:
// it keeps its files in $XDG_DATA_HOME/orvex and leaves its own directory alone.
TEST(CliProgram, CopyInAReadOnlyDirectoryUsesTheXdgDataDirectory) {
    QTemporaryDir root;
    ASSERT_EQ(::chmod(QFile::encodeName(root.path()).constData(), 0777), 0);
    const QString bin = root.path() + U("/bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    ASSERT_TRUE(QFile::copy(U(ORVEX_BIN_DIR "/orvex-cli"), bin + U("/orvex-cli")));
    ASSERT_EQ(::chmod(QFile::encodeName(bin).constData(), 0555), 0);
    const QString xdg = root.path() + U("/xdg");

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(U("XDG_DATA_HOME"), xdg);
    env.insert(U("HOME"), root.path() + U("/home"));
    // In a sanitizer build the reports go to the build tree and the suppressions come from
    // the checkout, which the ordinary user may not reach (a checkout in a private
    // folder): this child writes its reports beside it and reads a copy of the lists.
    for (const char* name : {"ASAN_OPTIONS", "TSAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        QString options = env.value(QString::fromLatin1(name));
        if (options.isEmpty()) continue;
        options.replace(QRegularExpression(U("log_path=[^: ]*")),
                        U("log_path=") + root.path() + U("/sanitizer"));
        const QRegularExpressionMatch list =
            QRegularExpression(U("(?:^|[: ])suppressions=([^: ]*)")).match(options);
        if (list.hasMatch()) {
            const QString copy = root.path() + U("/") + QString::fromLatin1(name) + U(".supp");
            ASSERT_TRUE(QFile::copy(list.captured(1), copy)) << list.captured(1).toStdString();
            ASSERT_TRUE(QFile::setPermissions(
                copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
            options.replace(list.capturedStart(1), list.capturedLength(1), copy);
        }
        env.insert(QString::fromLatin1(name), options);
    }
    process.setProcessEnvironment(env);
    // Root writes past permissions: run it as an ordinary user.
    process.setChildProcessModifier([] {
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
             ::setresuid(65534, 65534, 65534) != 0))
            ::_exit(77);
    });
    process.start(bin + U("/orvex-cli"), {U("domains"), U("save"), U("-")});
    ASSERT_TRUE(process.waitForStarted());
    process.write("a.example\n");
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_NE(process.exitCode(), 77) << "could not become an ordinary user";
    for (const QString& report : QDir(root.path()).entryList({U("sanitizer.*")}, QDir::Files)) {
        QFile f(root.path() + u'/' + report);
        ADD_FAILURE() << "sanitizer report of the child: "
                      << (f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string());
    }
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();

    EXPECT_TRUE(QFileInfo(xdg + U("/orvex/config.ini")).isFile());
    EXPECT_EQ(QDir(bin).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{U("orvex-cli")});
    ::chmod(QFile::encodeName(bin).constData(), 0755);
}

}  // namespace
}  // namespace orvex::test
