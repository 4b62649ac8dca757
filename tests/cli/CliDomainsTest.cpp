// orvex-cli domains and domains save on a temporary data directory.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringEncoder>
#include <QTemporaryDir>

#include "core/base/AtomicFile.h"
#include "core/base/TextCodec.h"
#include "support/CliRunner.h"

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
    EXPECT_EQ(r.json().array(),
              QJsonArray({QStringLiteral("a.com"), QString(), QStringLiteral("b.com")}));

    const CliResult plain = run({QStringLiteral("domains")});
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_EQ(plain.out, QByteArray("a.com\n\nb.com\n"));
}

TEST_F(CliDomains, SaveFromAFileWithEitherLineBreak) {
    for (const QByteArray& text : {QByteArray("a.com\r\n\r\n  \r\n b.com \r\nc.com\r\n"),
                                   QByteArray("a.com\n\n  \n b.com \nc.com\n")}) {
        put("list.txt", text);
        const CliResult r = run({QStringLiteral("domains"), QStringLiteral("save"),
                                 file("list.txt"), QStringLiteral("--json")});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.json().object(),
                  QJsonObject({{QStringLiteral("saved"), true},
                               {QStringLiteral("value"), U("a.com, b.com ,c.com")}}));
        const CliResult list = run({QStringLiteral("domains"), QStringLiteral("--json")});
        EXPECT_EQ(list.json().array(),
                  QJsonArray({QStringLiteral("a.com"), QStringLiteral(" b.com "),
                              QStringLiteral("c.com")}));
    }
}

TEST_F(CliDomains, SaveFromStandardInputKeepsTheRestOfTheFile) {
    put("config.ini", "; kept\r\n[other]\r\nx=1\r\n[section]\r\nurl=old.com\r\n");
    const CliResult r = run({QStringLiteral("domains"), QStringLiteral("--json"),
                             QStringLiteral("save"), QStringLiteral("-")},
                            "new.com\nsecond.com");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.json().object().value(QStringLiteral("value")).toString(),
              QStringLiteral("new.com,second.com"));
    EXPECT_EQ(config(),
              QByteArray("; kept\r\n[other]\r\nx=1\r\n[section]\r\nurl=new.com,second.com\r\n"));
}

// An editor saves the list in UTF-8 or in GBK: valid UTF-8 is read as such, anything
// else as GBK (which was taken as UTF-8 and saved as mojibake before).
TEST_F(CliDomains, SaveReadsUtf8OrGbk) {
    const QString list = U("例子.example\r\n站长.中国\r\n한국.kr");
    const QString value = U("例子.example,站长.中国,한국.kr");
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {{"utf8", list.toUtf8()},
                          {"utf8_with_mark", "\xEF\xBB\xBF" + list.toUtf8()},
                          {"gbk", QByteArray(QStringEncoder("GB18030").encode(list))}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put("list.txt", c.bytes);
        const CliResult r = run({QStringLiteral("domains"), QStringLiteral("save"),
                                 file("list.txt"), QStringLiteral("--json")});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.json().object().value(QStringLiteral("value")).toString(), value);
        EXPECT_EQ(run({QStringLiteral("domains"), QStringLiteral("--json")}).json().array(),
                  QJsonArray({U("例子.example"), U("站长.中国"), U("한국.kr")}));
    }
    // config.ini itself: GBK, GB18030 for the Hangul.
    EXPECT_EQ(config(), QByteArray(QStringEncoder("GB18030").encode(U("[section]\r\nurl=") + value +
                                                                    U("\r\n"))));
}

// The untouched lines of config.ini keep their bytes, their lone LFs and the mark.
TEST_F(CliDomains, SaveKeepsTheRestOfConfigByteForByte) {
    const QByteArray before =
        "\xEF\xBB\xBF; kept\n[other]\nx=1\n\n[section]\nurl=old.com\n[last]\r\ny=2";
    put("config.ini", before);
    const CliResult r =
        run({QStringLiteral("domains"), QStringLiteral("save"), QStringLiteral("-")}, "new.com\n");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QByteArray expected = before;
    expected.replace("url=old.com", "url=new.com");
    EXPECT_EQ(config(), expected);
}

TEST_F(CliDomains, ExactlyEmptyTextIsRefused) {
    put("config.ini", "[section]\r\nurl=old.com\r\n");
    put("empty.txt", QByteArray());
    const CliResult r = run({QStringLiteral("domains"), QStringLiteral("save"), file("empty.txt"),
                             QStringLiteral("--json")});
    EXPECT_EQ(r.exitCode, 0);
    const QJsonObject o = r.json().object();
    EXPECT_EQ(o.value(QStringLiteral("saved")).toBool(true), false);
    EXPECT_EQ(o.value(QStringLiteral("message")).toString(), U("地址不能为空"));
    EXPECT_EQ(config(), QByteArray("[section]\r\nurl=old.com\r\n"));

    // Only blank lines pass and save the empty list.
    put("blank.txt", "\r\n  \r\n");
    const CliResult blank = run({QStringLiteral("domains"), QStringLiteral("save"),
                                 file("blank.txt"), QStringLiteral("--json")});
    EXPECT_EQ(blank.exitCode, 0);
    EXPECT_EQ(blank.json().object(),
              QJsonObject({{QStringLiteral("saved"), true}, {QStringLiteral("value"), QString()}}));
    EXPECT_EQ(run({QStringLiteral("domains"), QStringLiteral("--json")}).json().array(),
              QJsonArray());
}

TEST_F(CliDomains, FileFailuresExitWithOneAndSayWhy) {
    const CliResult missing =
        run({QStringLiteral("domains"), QStringLiteral("save"), file("no-such.txt")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(QString::fromUtf8(missing.err),
              QStringLiteral("orvex-cli: cannot read %1: No such file or directory\n")
                  .arg(file("no-such.txt")));

    // The editor text from a FIFO or a directory: refused at once, by name.
    ASSERT_EQ(::mkfifo(QFile::encodeName(file("list.fifo")).constData(), 0600), 0);
    const CliResult fifo =
        RunCli({QStringLiteral("--home"), m_home.path(), QStringLiteral("domains"),
                QStringLiteral("save"), file("list.fifo")},
               {}, 20000);
    EXPECT_EQ(fifo.exitCode, 1) << "-1 is a hang";
    EXPECT_EQ(
        QString::fromUtf8(fifo.err),
        QStringLiteral("orvex-cli: cannot read %1: is a FIFO (named pipe), not a regular file\n")
            .arg(file("list.fifo")));

    // config.ini cannot be replaced: a directory stands in its place.
    ASSERT_TRUE(QDir(m_home.path()).mkdir(QStringLiteral("config.ini")));
    put("list.txt", "a.com\n");
    const CliResult write = run({QStringLiteral("domains"), QStringLiteral("save"),
                                 file("list.txt"), QStringLiteral("--json")});
    EXPECT_EQ(write.exitCode, 1);
    EXPECT_EQ(write.json().object().value(QStringLiteral("saved")).toBool(true), false);
    const QString reason =
        QStringLiteral("orvex-cli: cannot read %1: Is a directory\n").arg(file("config.ini"));
    EXPECT_EQ(QString::fromUtf8(write.err), reason);
    const CliResult list = run({QStringLiteral("domains")});
    EXPECT_EQ(list.exitCode, 1);
    EXPECT_EQ(QString::fromUtf8(list.err), reason);

    // A FIFO in config.ini's place: the list and the save both say so at once.
    ASSERT_TRUE(QDir(m_home.path()).rmdir(QStringLiteral("config.ini")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(file("config.ini")).constData(), 0600), 0);
    for (const QStringList& args :
         {QStringList{QStringLiteral("domains")},
          QStringList{QStringLiteral("domains"), QStringLiteral("save"), file("list.txt")}}) {
        const CliResult r =
            RunCli(QStringList{QStringLiteral("--home"), m_home.path()} + args, {}, 20000);
        EXPECT_EQ(r.exitCode, 1) << "-1 is a hang";
        EXPECT_EQ(QString::fromUtf8(r.err),
                  QStringLiteral(
                      "orvex-cli: cannot read %1: is a FIFO (named pipe), not a regular file\n")
                      .arg(file("config.ini")));
    }
}

TEST_F(CliDomains, UsageErrorsExitWithTwo) {
    for (const QStringList& call : QList<QStringList>{
             {QStringLiteral("domains"), QStringLiteral("save")},
             {QStringLiteral("domains"), QStringLiteral("load"), QStringLiteral("x")},
             {QStringLiteral("domains"), QStringLiteral("save"), QStringLiteral("a"),
              QStringLiteral("b")},
             {QStringLiteral("domains"), QStringLiteral("--bogus")}}) {
        const CliResult r = run(call);
        EXPECT_EQ(r.exitCode, 2) << call.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(r.err.isEmpty());
    }
    EXPECT_FALSE(QFileInfo::exists(file("config.ini")));
}

}  // namespace
}  // namespace orvex::test
