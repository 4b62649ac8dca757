#include "support/CliRunner.h"

#include <QProcess>

namespace orvex::test {

CliResult RunCli(const QStringList& args, const QByteArray& stdinBytes, int limitMs) {
    QProcess process;
    process.setProgram(QStringLiteral(ORVEX_BIN_DIR "/orvex-cli"));
    process.setArguments(args);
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
