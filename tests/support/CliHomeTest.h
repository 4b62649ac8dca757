#pragma once
// A test of orvex-cli on a data directory of its own: runs the program with --home on
// it and reads and writes its history.txt.

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include "support/CliRunner.h"

namespace orvex::test {

class CliHomeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_home.isValid()); }
    CliResult run(QStringList args) {
        args.prepend(m_home.path());
        args.prepend(QStringLiteral("--home"));
        return RunCli(args);
    }
    QString file(const char* name) const { return m_home.filePath(QString::fromLatin1(name)); }
    void put(const QByteArray& bytes) {
        QFile f(file("history.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QByteArray history() const {
        QFile f(file("history.txt"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QTemporaryDir m_home;
};

}  // namespace orvex::test
