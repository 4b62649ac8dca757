// orvex-cli domains and domains save on a temporary data directory.

#include "core/base/TextCodec.h"
#include "support/CliRunner.h"
#include "core/base/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvex::test {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

class CliDomains : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_home.isValid()); }
    CliResult run(QStringList args, const QByteArray& in = {}) {
        args.prepend(m_home.path());
        args.prepend(QStringLiteral("--home"));
        return RunCli(args, in);
    }
    QString file(const char* name) const { return m_home.filePath(QString::fromLatin1(name)); }
    void put(const char* name, const QByteArray& bytes) {
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray config() const { return ReadWholeFile(file("config.ini")).bytes; }
    QTemporaryDir m_home;
};

TEST_F(CliDomains, ListsTheSavedDomains) {
    const CliResult none = run({QStringLiteral("domains"), QStringLiteral("--json")});
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_EQ(none.json().array(), QJsonArray());

    put("config.ini", "[section]\r\nurl=a.com,,b.com\r\n");
    const CliResult r = run({QStringLiteral("domains"), QStringLiteral("--json")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.json().array(), QJsonArray({QStringLiteral("a.com"), QString(), QStringLiteral("b.com")}));

    const CliResult plain = run({QStringLiteral("domains")});
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_EQ(plain.out, QByteArray("a.com\n\nb.com\n"));
}

TEST_F(CliDomains, SaveFromAFileWithEitherLineBreak) {
    for (const QByteArray& text : {QByteArray("a.com\r\n\r\n  \r\n b.com \r\nc.com\r\n"),
                                   QByteArray("a.com\n\n  \n b.com \nc.com\n")}) {
        put("list.txt", text);
        const CliResult r = run({QStringLiteral("domains"), QStringLiteral("save"), file("list.txt"), QStringLiteral("--json")});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.json().object(), QJsonObject({{QStringLiteral("saved"), true}, {QStringLiteral("value"), U("a.com, b.com ,c.com")}}));
        const CliResult list = run({QStringLiteral("domains"), QStringLiteral("--json")});
        EXPECT_EQ(list.json().array(), QJsonArray({QStringLiteral("a.com"), QStringLiteral(" b.com "), QStringLiteral("c.com")}));
    }
}

TEST_F(CliDomains, SaveFromStandardInputKeepsTheRestOfTheFile) {
    put("config.ini", "; kept\r\n[other]\r\nx=1\r\n[section]\r\nurl=old.com\r\n");
    const CliResult r = run({QStringLiteral("domains"), QStringLiteral("--json"), QStringLiteral("save"), QStringLiteral("-")},
                            "new.com\nsecond.com");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.json().object().value(QStringLiteral("value")).toString(), QStringLiteral("new.com,second.com"));
    EXPECT_EQ(config(), QByteArray("; kept\r\n[other]\r\nx=1\r\n[section]\r\nurl=new.com,second.com\r\n"));
}

TEST_F(CliDomains, ExactlyEmptyTextIsRefused) {
    put("config.ini", "[section]\r\nurl=old.com\r\n");
    put("empty.txt", QByteArray());
    const CliResult r = run({QStringLiteral("domains"), QStringLiteral("save"), file("empty.txt"), QStringLiteral("--json")});
    EXPECT_EQ(r.exitCode, 0);
    const QJsonObject o = r.json().object();
    EXPECT_EQ(o.value(QStringLiteral("saved")).toBool(true), false);
    EXPECT_EQ(o.value(QStringLiteral("message")).toString(), U("地址不能为空"));
    EXPECT_EQ(config(), QByteArray("[section]\r\nurl=old.com\r\n"));

    // Only blank lines pass and save the empty list.
    put("blank.txt", "\r\n  \r\n");
    const CliResult blank = run({QStringLiteral("domains"), QStringLiteral("save"), file("blank.txt"), QStringLiteral("--json")});
    EXPECT_EQ(blank.exitCode, 0);
    EXPECT_EQ(blank.json().object(), QJsonObject({{QStringLiteral("saved"), true}, {QStringLiteral("value"), QString()}}));
    EXPECT_EQ(run({QStringLiteral("domains"), QStringLiteral("--json")}).json().array(), QJsonArray());
}

TEST_F(CliDomains, FileFailuresExitWithOne) {
    const CliResult missing = run({QStringLiteral("domains"), QStringLiteral("save"), file("no-such.txt")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_FALSE(missing.err.isEmpty());

    // config.ini cannot be replaced: a directory stands in its place.
    ASSERT_TRUE(QDir(m_home.path()).mkdir(QStringLiteral("config.ini")));
    put("list.txt", "a.com\n");
    const CliResult write = run({QStringLiteral("domains"), QStringLiteral("save"), file("list.txt"), QStringLiteral("--json")});
    EXPECT_EQ(write.exitCode, 1);
    EXPECT_EQ(write.json().object().value(QStringLiteral("saved")).toBool(true), false);
    EXPECT_FALSE(write.err.isEmpty());
    EXPECT_EQ(run({QStringLiteral("domains")}).exitCode, 1);
}

TEST_F(CliDomains, UsageErrorsExitWithTwo) {
    for (const QStringList& call : QList<QStringList>{{QStringLiteral("domains"), QStringLiteral("save")},
                                                      {QStringLiteral("domains"), QStringLiteral("load"), QStringLiteral("x")},
                                                      {QStringLiteral("domains"), QStringLiteral("save"), QStringLiteral("a"), QStringLiteral("b")},
                                                      {QStringLiteral("domains"), QStringLiteral("--bogus")}}) {
        const CliResult r = run(call);
        EXPECT_EQ(r.exitCode, 2) << call.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(r.err.isEmpty());
    }
    EXPECT_FALSE(QFileInfo::exists(file("config.ini")));
}

}  // namespace
}  // namespace orvex::test
