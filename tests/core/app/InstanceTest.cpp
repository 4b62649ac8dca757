// The program itself: one running program per data directory, whatever else differs
// between the two starts.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

#include "core/app/InstanceLock.h"
#include "support/LoopbackServer.h"
#include "support/QtWait.h"

namespace orvex::test {
namespace {

const QString kProgram = QStringLiteral(ORVEX_BIN_DIR "/orvex");

class InstanceTest : public ::testing::Test {
protected:
    // A data directory whose endpoints lead nowhere, so the update check a second after
    // start stays on this machine.
    std::unique_ptr<QTemporaryDir> makeHome() {
        auto home = std::make_unique<QTemporaryDir>();
        QFile ini(home->path() + QStringLiteral("/endpoints.ini"));
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
        const QByteArray nowhere = "127.0.0.1:" + QByteArray::number(UnusedLoopbackPort());
        ini.write("[hosts]\nupdate=" + nowhere + "\nbaidu=" + nowhere + "\n");
        return home;
    }
    // The process id written into a data directory's lock file by its holder.
    static qint64 lockHolder(const QString& home) {
        QFile lock(InstanceLockPath(home));
        if (!lock.open(QIODevice::ReadOnly)) return -1;
        bool ok = false;
        const qint64 pid = lock.readLine().trimmed().toLongLong(&ok);
        return ok ? pid : -1;
    }
    // Starts the program and waits until it holds its data directory's lock.
    QProcess* startHolding(const QString& home) {
        QProcess* process = start(home);
        EXPECT_TRUE(WaitUntil([&] {
            return lockHolder(home) == process->processId() ||
                   process->state() == QProcess::NotRunning;
        }));
        EXPECT_EQ(process->state(), QProcess::Running);
        return process;
    }
    // The fixture owns every process it starts and kills those still running at the end.
    // runtimeDir: XDG_RUNTIME_DIR of the start ("-": none), else the one of the tests.
    QProcess* start(const QString& home, const QString& tmpDir = QString(),
                    const QString& runtimeDir = QString()) {
        running.push_back(std::make_unique<QProcess>());
        QProcess* process = running.back().get();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (!tmpDir.isEmpty()) env.insert(QStringLiteral("TMPDIR"), tmpDir);
        if (runtimeDir == QLatin1String("-"))
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        else if (!runtimeDir.isEmpty())
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
        process->setProcessEnvironment(env);
        process->start(kProgram, {QStringLiteral("--home"), home});
        EXPECT_TRUE(process->waitForStarted());
        return process;
    }
    void TearDown() override {
        for (auto& p : running) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished();
            }
        }
    }
    std::vector<std::unique_ptr<QProcess>> running;
};

// A second start on the same data directory brings the running window to the front
// through its socket, says so in one line and ends with status 0; the window was told.
TEST_F(InstanceTest, SecondStartWithTheSameHomeBringsTheRunningWindowForward) {
    auto home = makeHome();
    auto first = startHolding(home->path());
    QByteArray firstSays;
    for (int round = 1; round <= 2; ++round) {
        auto second = start(home->path());
        ASSERT_TRUE(second->waitForFinished(20000));
        EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second->exitCode(), 0);
        const QByteArray out = second->readAllStandardOutput();
        EXPECT_EQ(out.count('\n'), 1) << out.constData();
        EXPECT_TRUE(out.contains("brought it to the front")) << out.constData();
        EXPECT_TRUE(out.contains(QFile::encodeName(home->path()))) << out.constData();
        EXPECT_TRUE(second->readAllStandardError().isEmpty());
        ASSERT_TRUE(WaitUntil([&] {
            firstSays += first->readAllStandardError();
            return firstSays.count("a second start asked for this window") == round;
        })) << firstSays.constData();
    }
    EXPECT_EQ(first->state(), QProcess::Running);
}

// A running program that holds the data directory but never answers (hung, or no
// window of this kind): the second start says so, naming the lock, and ends with 1.
// Without XDG_RUNTIME_DIR (a start from cron, ssh, su) it may only have missed the
// socket of a window of the desktop session: it does not tell the user to end it.
TEST_F(InstanceTest, AHolderThatDoesNotAnswerIsNamed) {
    auto home = makeHome();
    InstanceLock holder(home->path());  // this test process holds the window lock
    ASSERT_EQ(holder.tryAcquire(), InstanceLock::Result::Acquired);
    QTemporaryDir runtime;
    ASSERT_TRUE(QFile::setPermissions(
        runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    for (const bool withRuntimeDir : {true, false}) {
        SCOPED_TRACE(withRuntimeDir ? "XDG_RUNTIME_DIR set" : "no XDG_RUNTIME_DIR");
        auto second =
            start(home->path(), QString(), withRuntimeDir ? runtime.path() : QStringLiteral("-"));
        ASSERT_TRUE(second->waitForFinished(20000));
        EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second->exitCode(), 1);
        const QByteArray err = second->readAllStandardError();
        EXPECT_EQ(err.count('\n'), 1) << err.constData();
        EXPECT_EQ(err.contains("does not answer"), withRuntimeDir) << err.constData();
        EXPECT_EQ(err.contains("end that program"), withRuntimeDir) << err.constData();
        EXPECT_TRUE(err.contains(QFile::encodeName(InstanceLockPath(home->path()))))
            << err.constData();
        EXPECT_TRUE(second->readAllStandardOutput().isEmpty());
    }
}

// The lock lives in the data directory itself: another temporary directory, or another
// spelling of the same directory, meets the same lock.
TEST_F(InstanceTest, ASecondStartWithAnotherTmpdirOrSpellingStillEnds) {
    auto home = makeHome();
    QTemporaryDir tmpA;
    QTemporaryDir tmpB;
    QTemporaryDir links;
    const QString link = links.path() + QStringLiteral("/home-link");
    ASSERT_TRUE(QFile::link(home->path(), link));
    auto first = start(home->path(), tmpA.path());
    ASSERT_TRUE(WaitUntil([&] {
        return lockHolder(home->path()) == first->processId() ||
               first->state() == QProcess::NotRunning;
    }));
    for (const QString& spelling :
         QStringList{home->path(), home->path() + QStringLiteral("/"), link}) {
        SCOPED_TRACE(spelling.toStdString());
        auto second = start(spelling, tmpB.path());
        ASSERT_TRUE(second->waitForFinished(20000));
        EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second->exitCode(), 0);
    }
    EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(InstanceTest, DifferentHomesRunSideBySide) {
    auto homeA = makeHome();
    auto homeB = makeHome();
    auto a = startHolding(homeA->path());
    auto b = startHolding(homeB->path());
    EXPECT_EQ(a->state(), QProcess::Running);
    EXPECT_EQ(b->state(), QProcess::Running);
}

TEST_F(InstanceTest, LockOfAProgramThatEndedIsTakenOver) {
    auto home = makeHome();
    QProcess* first = startHolding(home->path());
    first->kill();  // no chance to release the lock
    first->waitForFinished();
    auto again = startHolding(home->path());
    EXPECT_EQ(again->state(), QProcess::Running);
}

TEST_F(InstanceTest, NoPlaceForTheLockStillStartsTheProgram) {
    auto home = makeHome();
    // A directory in the lock file's place: no lock file can be made (as with a
    // directory the user may not write, which binds no root).
    ASSERT_TRUE(QDir().mkdir(InstanceLockPath(home->path())));
    QProcess* process = start(home->path());
    QByteArray err;
    ASSERT_TRUE(WaitUntil([&] {
        err += process->readAllStandardError();
        return err.contains("lock file") || process->state() == QProcess::NotRunning;
    }));
    EXPECT_EQ(process->state(), QProcess::Running) << err.constData();
}

}  // namespace
}  // namespace orvex::test
