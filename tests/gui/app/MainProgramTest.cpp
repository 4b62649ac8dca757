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
