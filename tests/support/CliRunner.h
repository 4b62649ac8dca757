#pragma once
// Runs build/bin/orvex-cli as a separate process and collects what it printed.

#include <QByteArray>
#include <QJsonDocument>
#include <QStringList>

namespace orvex::test {

struct CliResult {
    int exitCode = -1;
    QByteArray out;  // stdout
    QByteArray err;  // stderr
    QJsonDocument json() const { return QJsonDocument::fromJson(out); }
};

// args are the words after "orvex-cli"; stdinBytes is written to its standard input.
CliResult RunCli(const QStringList& args, const QByteArray& stdinBytes = {}, int limitMs = 120000);

}  // namespace orvex::test
