// The program orvex before its window: --help and --version without a display, the one
// line it says when there is no display, and a --home that does not exist yet or
// cannot be made.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "core/update/UpdateCheck.h"
#include "support/LoopbackServer.h"
#include "support/QtWait.h"

namespace orvex::test {
namespace {

QString U(const char* text) { return QString::fromUtf8(text); }

const QString kProgram = U(ORVEX_BIN_DIR "/orvex");

struct Outcome {
    int exitCode = -1;
    bool crashed = true;
    QByteArray out, err;
};

// The environment of a start outside any desktop session: no display of any kind.
QProcessEnvironment WithoutDisplay() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(U(name));
    return env;
}

// Every fetch of a started program goes to a port where nothing listens.
QProcessEnvironment Offscreen() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(U("QT_QPA_PLATFORM"), U("offscreen"));
    const QString nowhere = U("http://127.0.0.1:") + QString::number(UnusedLoopbackPort());
    env.insert(U("http_proxy"), nowhere);
    env.insert(U("HTTP_PROXY"), nowhere);
    env.remove(U("no_proxy"));
    env.remove(U("NO_PROXY"));
    return env;
}

Outcome RunOrvex(const QStringList& args, const QProcessEnvironment& env) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(kProgram, args);
    Outcome run;
    if (!process.waitForStarted() || !process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.crashed = process.exitStatus() != QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

TEST(MainProgram, HelpAndVersionNeedNoDisplay) {
    QTemporaryDir parent;
    const QString home = parent.path() + U("/not-made");

    const Outcome help = RunOrvex({U("--help"), U("--home"), home}, WithoutDisplay());
    EXPECT_FALSE(help.crashed);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.err.isEmpty()) << help.err.constData();
    for (const char* word : {"usage: orvex", "--home DIR", "--help", "--version", "orvex-cli"})
        EXPECT_TRUE(help.out.contains(word)) << word << " missing from:\n" << help.out.constData();

    const Outcome version = RunOrvex({U("--version")}, WithoutDisplay());
    EXPECT_FALSE(version.crashed);
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(QString::fromUtf8(version.out), U("orvex ") + OwnVersionText() + U("\n"));

    EXPECT_FALSE(QFileInfo::exists(home));  // neither looked for a data directory
}

TEST(MainProgram, WithoutADisplayItSaysSoInOneLine) {
    QTemporaryDir parent;
    const QString home = parent.path() + U("/not-made");
    const Outcome run = RunOrvex({U("--home"), home}, WithoutDisplay());
    EXPECT_FALSE(run.crashed) << "Qt's abort instead of a message";
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_EQ(run.err.count('\n'), 1) << run.err.constData();
    EXPECT_TRUE(run.err.startsWith("orvex: ")) << run.err.constData();
    EXPECT_TRUE(run.err.contains("display")) << run.err.constData();
    EXPECT_FALSE(QFileInfo::exists(home));
}

// What orvex says on the terminal is in the locale's language: Chinese under zh_*,
// English under any other, from the first word it reads.
TEST(MainProgram, TerminalMessagesFollowTheLocale) {
    struct Case {
        QStringList args;
        int exitCode;
        QString english, chinese;  // stderr
    };
    const Case cases[] = {
        {{},
         1,
         U("orvex: no display to show the window on (DISPLAY and WAYLAND_DISPLAY are not set); "
           "start it in a desktop session, or use orvex-cli\n"),
         U("orvex：没有可以显示窗口的显示器（DISPLAY 和 WAYLAND_DISPLAY 都没有设置）；"
           "请在桌面会话中启动，或使用 orvex-cli\n")},
        {{U("--home")},
         2,
         U("orvex: --home needs a directory\nusage: orvex [--home DIR] [--help] [--version]\n"),
         U("orvex：--home 需要一个目录\n用法：orvex [--home DIR] [--help] [--version]\n")},
    };
    for (const Case& c : cases) {
        for (const char* locale : {"C.UTF-8", "en_US.UTF-8", "zh_CN.UTF-8"}) {
            SCOPED_TRACE(c.args.join(u' ').toStdString() + " under " + locale);
            QProcessEnvironment env = WithoutDisplay();
            env.insert(U("LC_ALL"), U(locale));
            const Outcome run = RunOrvex(c.args, env);
            EXPECT_FALSE(run.crashed);
            EXPECT_EQ(run.exitCode, c.exitCode);
            EXPECT_EQ(QString::fromUtf8(run.err),
                      QByteArray(locale).startsWith("zh_") ? c.chinese : c.english);
        }
    }

    QProcessEnvironment chinese = WithoutDisplay();
    chinese.insert(U("LC_ALL"), U("zh_CN.UTF-8"));
    const Outcome help = RunOrvex({U("--help")}, chinese);
    EXPECT_EQ(help.exitCode, 0);
    const QString text = QString::fromUtf8(help.out);
    EXPECT_TRUE(
        text.startsWith(U("用法：orvex [--home DIR] [--help] [--version] [QT OPTIONS]\n"
                          "Orvex站长工具箱：")))
        << help.out.constData();
    for (const char* words : {"显示本帮助并退出", "显示名称和版本并退出", "orvex-cli --help"})
        EXPECT_TRUE(text.contains(U(words))) << words << " missing from:\n" << help.out.constData();
}

// Starts orvex with a data directory that does not exist yet; true when the directory
// was made and the program still runs (then it is ended).
bool StartsAndMakes(const QString& home, QStringList args, const QProcessEnvironment& env) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(kProgram, args << U("--home") << home);
    if (!process.waitForStarted()) return false;
    WaitUntil([&] { return QFileInfo(home).isDir() || process.state() == QProcess::NotRunning; });
    const bool running = QFileInfo(home).isDir() && process.state() == QProcess::Running;
    if (!running) ADD_FAILURE() << process.readAllStandardError().constData();
    process.kill();
    process.waitForFinished();
    return running;
}

TEST(MainProgram, HomeThatDoesNotExistIsMadeAndTheWindowStarts) {
    QTemporaryDir parent;
    EXPECT_TRUE(StartsAndMakes(parent.path() + U("/new/data"), {}, Offscreen()));
}

TEST(MainProgram, QtsPlatformOptionCountsAsADisplay) {
    QTemporaryDir parent;
    QProcessEnvironment env = Offscreen();
    env.remove(U("QT_QPA_PLATFORM"));
    for (const char* display : {"DISPLAY", "WAYLAND_DISPLAY"}) env.remove(U(display));
    EXPECT_TRUE(StartsAndMakes(parent.path() + U("/data"), {U("-platform"), U("offscreen")}, env));
}

TEST(MainProgram, HomeThatCannotBeMadeIsAnError) {
    QTemporaryDir parent;
    QFile plain(parent.path() + U("/plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString home = plain.fileName() + U("/data");
    const Outcome run = RunOrvex({U("--home"), home}, Offscreen());
    EXPECT_FALSE(run.crashed);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(home.toUtf8())) << run.err.constData();

    const Outcome empty = RunOrvex({U("--home"), QString()}, Offscreen());
    EXPECT_EQ(empty.exitCode, 2);
    const Outcome dangling = RunOrvex({U("--home")}, Offscreen());
    EXPECT_EQ(dangling.exitCode, 2);
}

}  // namespace
}  // namespace orvex::test
