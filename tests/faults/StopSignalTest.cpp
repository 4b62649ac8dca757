// SIGTERM, SIGINT and SIGHUP in the middle of a batch run with auto-save: both
// programs, run as they are installed (orvex-cli, and the real orvex on the offscreen
// platform, driven by a preloaded library as a user would drive it), end only after
// every finished query's save is in history.txt, say so on stderr, and end by the
// signal. The demo engine server answers with a delay, so the run is interrupted
// while merged saves wait for their rewrite.
//
// The signal is sent once the server has been asked for the sixth domain, so at
// least five queries have finished: the batch runs its domains one after the other.
// Each case prints its figures ("[ figures  ]") for docs/faults.md.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <tuple>

#include "DemoServer.h"
#include "core/base/TextCodec.h"
#include "support/QtWait.h"

namespace orvex::test {
namespace {

using demo::DemoServer;

constexpr int kDomains = 80;

QString DomainName(int k) { return QStringLiteral("d%1.example").arg(k); }

enum class Program { Cli, Window };

struct Finished {
    QProcess::ExitStatus status = QProcess::NormalExit;
    int code = -1;
    QByteArray out, err;
};

class StopSignalRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(server.isRunning());
        server.setDelayMs(15);
        QString error;
        ASSERT_TRUE(server.writeEndpointsIni(home.path(), 20000, &error)) << error.toStdString();
        QFile ini(home.filePath(QStringLiteral("endpoints.ini")));
        ASSERT_TRUE(ini.open(QIODevice::Append));
        ini.write("[pace]\r\ndefault = off\r\n");
        ini.close();
        QStringList domains;
        for (int k = 0; k < kDomains; ++k) domains.append(DomainName(k));
        QFile config(home.filePath(QStringLiteral("config.ini")));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("[section]\r\nurl=" + domains.join(u',').toLatin1() + "\r\n");
    }

    // Starts the program on the batch run, sends the signals once five queries have
    // finished, and collects what it printed.
    Finished runAndSignal(Program program, std::initializer_list<int> signals) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (program == Program::Window) {
            env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(ORVEX_WINDOW_DRIVER));
            env.insert(QStringLiteral("ORVEX_TEST_DRIVE"), QStringLiteral("batch"));
            // A sanitizer build would refuse a library loaded ahead of its runtime.
            env.insert(QStringLiteral("ASAN_OPTIONS"),
                       env.value(QStringLiteral("ASAN_OPTIONS")) +
                           QStringLiteral(":verify_asan_link_order=0"));
            process.setProcessEnvironment(env);
            process.start(QStringLiteral(ORVEX_BIN_DIR "/orvex"),
                          {QStringLiteral("--home"), home.path()});
        } else {
            process.setProcessEnvironment(env);
            process.start(QStringLiteral(ORVEX_BIN_DIR "/orvex-cli"),
                          {QStringLiteral("--home"), home.path(), QStringLiteral("batch"),
                           QStringLiteral("--save"), QStringLiteral("--json")});
        }
        Finished run;
        if (!process.waitForStarted()) {
            ADD_FAILURE() << "did not start";
            return run;
        }
        const std::string sixth = "/s?wd=site%3A" + DomainName(5).toStdString();
        const bool reached = WaitUntil([&] {
            return server.hits(Endpoint::Baidu, sixth) > 0 ||
                   process.state() == QProcess::NotRunning;
        });
        EXPECT_TRUE(reached && process.state() == QProcess::Running)
            << process.readAllStandardError().constData();
        for (int s : signals) ::kill(pid_t(process.processId()), s);
        if (!process.waitForFinished(60000)) {
            ADD_FAILURE() << "still running after the signal";
            process.kill();
            process.waitForFinished();
        }
        run.status = process.exitStatus();
        run.code = process.exitCode();
        run.out = process.readAllStandardOutput();
        run.err = process.readAllStandardError();
        return run;
    }

    // The headers of history.txt; fails when a line is neither a header nor a day line.
    QStringList sections() {
        QFile f(home.filePath(QStringLiteral("history.txt")));
        if (!f.open(QIODevice::ReadOnly)) return {};
        const QByteArray bytes = f.readAll();
        EXPECT_TRUE(bytes.endsWith("\r\n"));
        QStringList headers;
        for (const QString& line :
             DecodeGbk(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            if (line.startsWith(u'['))
                headers.append(line);
            else
                EXPECT_TRUE(line.contains(u'=')) << line.toStdString();
        }
        return headers;
    }

    // No part file of an interrupted rewrite is left beside the history.
    void expectNoPartFile() {
        const QStringList parts =
            QDir(home.path())
                .entryList({QStringLiteral(".history.txt.*")}, QDir::Files | QDir::Hidden);
        EXPECT_TRUE(parts.isEmpty()) << parts.join(u' ').toStdString();
    }

    QTemporaryDir home;
    DemoServer server;
};

const char* ProgramName(Program p) { return p == Program::Cli ? "orvex-cli" : "orvex"; }

class StopSignal : public StopSignalRun,
                   public ::testing::WithParamInterface<std::tuple<Program, int>> {};

TEST_P(StopSignal, EveryFinishedQueryIsSavedBeforeTheEnd) {
    const auto [program, signal] = GetParam();
    const Finished run = runAndSignal(program, {signal});
    const QString name = QString::fromLatin1(ProgramName(program));
    const QString signalName = QString::fromLatin1(signal == SIGTERM  ? "SIGTERM"
                                                   : signal == SIGINT ? "SIGINT"
                                                                      : "SIGHUP");

    // Ended by the signal itself, as a shell or systemd expects.
    EXPECT_EQ(run.status, QProcess::CrashExit) << run.err.constData();
    EXPECT_EQ(run.code, signal);

    const QRegularExpression said(
        QRegularExpression::escape(name + QStringLiteral(": ") + signalName) +
        QStringLiteral(": every finished save written \\((\\d+) of (\\d+)\\) before ending"));
    const QRegularExpressionMatch m = said.match(QString::fromUtf8(run.err));
    ASSERT_TRUE(m.hasMatch()) << run.err.constData();
    const int written = m.captured(1).toInt();
    const int finished = m.captured(2).toInt();

    const QStringList headers = sections();
    std::printf(
        "[ figures  ] %s, %s during a batch run of %d domains: %d queries finished, %d saves "
        "written, "
        "%lld sections in history.txt\n",
        ProgramName(program), signalName.toLatin1().constData(), kDomains, finished, written,
        static_cast<long long>(headers.size()));
    EXPECT_GE(finished, 5);
    EXPECT_LT(finished, kDomains) << "the run was not interrupted";
    EXPECT_EQ(written, finished);
    EXPECT_EQ(headers.size(), finished) << headers.join(u' ').toStdString();
    // The domains of the list, in list order, from its first on.
    for (qsizetype k = 0; k < headers.size(); ++k)
        EXPECT_EQ(headers[k], u'[' + DomainName(int(k)) + u']');
    expectNoPartFile();

    if (program == Program::Cli) {
        // The documents of the queries that finished are printed, one per section.
        const QJsonArray docs = QJsonDocument::fromJson(run.out).array();
        int complete = 0;
        for (const QJsonValue& doc : docs)
            complete += doc.toObject().value(QStringLiteral("complete")).toBool();
        EXPECT_EQ(complete, finished) << run.out.left(400).constData();
    }
}

INSTANTIATE_TEST_SUITE_P(, StopSignal,
                         ::testing::Combine(::testing::Values(Program::Cli, Program::Window),
                                            ::testing::Values(SIGTERM, SIGINT, SIGHUP)),
                         [](const auto& info) {
                             const int s = std::get<1>(info.param);
                             return std::string(std::get<0>(info.param) == Program::Cli
                                                    ? "Cli"
                                                    : "Window") +
                                    (s == SIGTERM  ? "Term"
                                     : s == SIGINT ? "Int"
                                                   : "Hup");
                         });

// A second signal ends the program without waiting for the rest of its saves, but
// never inside the rewrite of the file: what is on disk is a whole history, with the
// domains in list order, and no part file is left behind.
TEST_F(StopSignalRun, ASecondSignalNeverLeavesAHalfWrittenFile) {
    for (Program program : {Program::Cli, Program::Window}) {
        SCOPED_TRACE(ProgramName(program));
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
        // The thread checker holds a signal back until its thread next enters a call it
        // watches; two signals sent back to back then reach the window's event loop late
        // and in no fixed order, so the window's case says nothing there.
        if (program == Program::Window) continue;
#endif
#endif
        QFile::remove(home.filePath(QStringLiteral("history.txt")));
        server.clearRequests();
        const Finished run = runAndSignal(program, {SIGTERM, SIGINT});
        EXPECT_EQ(run.status, QProcess::CrashExit) << run.err.constData();
        const QStringList headers = sections();
        EXPECT_LT(headers.size(), kDomains);
        for (qsizetype k = 0; k < headers.size(); ++k)
            EXPECT_EQ(headers[k], u'[' + DomainName(int(k)) + u']');
        expectNoPartFile();
    }
}

}  // namespace
}  // namespace orvex::test
