#include "support/CliRunner.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace orvex::test {

CliResult RunCli(const QStringList& args, const QByteArray& stdinBytes, int limitMs) {
    QProcess process;
    process.setProgram(QStringLiteral(ORVEX_BIN_DIR "/orvex-cli"));
    process.setArguments(args);
    // orvex-cli prints its messages in the locale's language: English unless a test
    // asks for another (LC_ALL, as the caller's environment sets it).
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(QStringLiteral("LC_ALL")))
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.remove(QStringLiteral("LANGUAGE"));
    process.setProcessEnvironment(environment);
    process.start();
    CliResult result;
    if (!process.waitForStarted(limitMs)) return result;
    if (!stdinBytes.isEmpty()) process.write(stdinBytes);
    process.closeWriteChannel();
    if (!process.waitForFinished(limitMs)) {
        process.kill();
        process.waitForFinished();
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

}  // namespace orvex::test
