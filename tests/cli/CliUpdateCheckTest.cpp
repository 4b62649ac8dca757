// orvex-cli update-check against an update server on loopback named in the
// endpoints.ini of a temporary data directory.

#include "support/CliRunner.h"
#include "support/LoopbackServer.h"

#include <QFile>
#include <QJsonObject>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvex::test {
namespace {

class CliUpdateCheck : public ::testing::Test {
protected:
    void pointAt(const QString& hostPort) {
        ASSERT_TRUE(home.isValid());
        QFile f(home.filePath(QStringLiteral("endpoints.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[hosts]\r\nupdate=" + hostPort.toUtf8() + "\r\n");
    }
    CliResult cli(QStringList args) {
        return RunCli(QStringList{QStringLiteral("--home"), home.path(), QStringLiteral("update-check")} + args);
    }

    QTemporaryDir home;
    LoopbackServer server;
};

TEST_F(CliUpdateCheck, OfferAndVersionOfTheUpdateFile) {
    struct Case {
        QByteArray body;
        bool offer;
        QString version;
    };
    QStringEncoder gbk("GBK");
    const Case cases[] = {
        {QByteArray("9.0\r\nnotes"), true, QStringLiteral("9.0")},
        {QByteArray("8.7"), true, QStringLiteral("8.7")},
        {QByteArray("8.8 \r\n"), true, QStringLiteral("8.8 ")},
        {QByteArray("8.8\n9.0"), true, QStringLiteral("8.8\n9.0")},
        {gbk.encode(QString::fromUtf8("新版9")), true, QString::fromUtf8("新版9")},
        {QByteArray("8.8\r\n9.0"), false, QStringLiteral("8.8")},
        {QByteArray(""), false, QString()},
    };
    pointAt(server.hostPort());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        server.page("/tamsel/shenji.txt", c.body, 200, "text/plain");
        const CliResult r = cli({QStringLiteral("--json")});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.json().object(), (QJsonObject{{QStringLiteral("offer"), c.offer},
                                                  {QStringLiteral("version"), c.version}}));
    }
}

TEST_F(CliUpdateCheck, UnreachableServerOffersNothing) {
    pointAt(QStringLiteral("127.0.0.1:") + QString::number(UnusedLoopbackPort()));
    const CliResult r = cli({QStringLiteral("--json")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.json().object(), (QJsonObject{{QStringLiteral("offer"), false},
                                              {QStringLiteral("version"), QString()}}));
}

TEST_F(CliUpdateCheck, ReadableFormAndUsage) {
    pointAt(server.hostPort());
    server.page("/tamsel/shenji.txt", "9.0", 200, "text/plain");
    const CliResult r = cli({});
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(QString::fromUtf8(r.out).trimmed(), QString::fromUtf8("最新版本Orvex站长9.0，是否更新？"));
    EXPECT_EQ(cli({QStringLiteral("extra")}).exitCode, 2);
}

}  // namespace
}  // namespace orvex::test
