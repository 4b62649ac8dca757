// orvex-cli history, history show, history delete and history export on a temporary
// data directory.

#include "support/HistoryExample.h"
#include "support/WorkbookReader.h"
#include "support/CliRunner.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvex::test {
namespace {

const QByteArray kExample = kWorkedExampleFile;

QStringList Words(std::initializer_list<const char*> words) {
    QStringList list;
    for (const char* w : words) list.append(QString::fromUtf8(w));
    return list;
}

class CliHistory : public ::testing::Test {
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

TEST_F(CliHistory, ListsTheDomainsOfTheFile) {
    const CliResult none = run(Words({"history", "--json"}));
    EXPECT_EQ(none.exitCode, 0) << none.err.toStdString();
    EXPECT_EQ(none.json().array(), QJsonArray());
    EXPECT_TRUE(QFile::exists(file("history.txt")));   // as the window's read leaves it

    put(kExample);
    const CliResult r = run(Words({"history", "--json"}));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.json().array(), QJsonArray({QStringLiteral("shop.example"), QStringLiteral("blog.example")}));
    const CliResult plain = run(Words({"history"}));
    EXPECT_EQ(plain.out, QByteArray("shop.example\nblog.example\n"));
}

TEST_F(CliHistory, ShowsTheRowsOfOneDomain) {
    put(kExample);
    const QJsonArray expected = {
        QJsonObject{{QStringLiteral("key"), QStringLiteral("2011-2-24")},
                    {QStringLiteral("fields"), QJsonArray::fromStringList(Words({"152/38", "221/45", "X/X", "98/12",
                                                                                "110/20", "64/9", "30/5", "812"}))}},
        QJsonObject{{QStringLiteral("key"), QStringLiteral("2011-2-25")},
                    {QStringLiteral("fields"), QJsonArray::fromStringList(Words({"154/41", "223/47", "X/X", "99/12",
                                                                                "114/21", "65/9", "31/6", "799"}))}}};
    for (const QStringList& args : {Words({"history", "show", "shop.example", "--json"}),
                                    Words({"history", "--json", "show", "shop.example"})}) {
        const CliResult r = run(args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.json().array(), expected);
    }
    const CliResult missing = run(Words({"history", "show", "Shop.example", "--json"}));
    EXPECT_EQ(missing.exitCode, 0);
    EXPECT_EQ(missing.json().array(), QJsonArray());
    const CliResult plain = run(Words({"history", "show", "blog.example"}));
    EXPECT_EQ(plain.out, QByteArray("2011-2-25\t88/3\t120/4\tX/X\t60/1\t75/2\t40/0\t12/0\t905\n"));
}

TEST_F(CliHistory, DeleteRewritesTheFileAndTellsWhatIsLeft) {
    put(kExample);
    const CliResult r = run(Words({"history", "delete", "shop.example", "--json"}));
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.json().object(),
              QJsonObject({{QStringLiteral("domains"), QJsonArray({QStringLiteral("blog.example")})}}));
    EXPECT_EQ(history(), QByteArray("[blog.example]\r\n2011-2-25=88/3|120/4|X/X|60/1|75/2|40/0|12/0|905\r\n\r\n"));

    const CliResult last = run(Words({"history", "delete", "blog.example", "--json"}));
    EXPECT_EQ(last.json().object(), QJsonObject({{QStringLiteral("domains"), QJsonArray()}}));
    EXPECT_EQ(history(), QByteArray("\r\n"));
}

TEST_F(CliHistory, ExportWritesTheWindowsTableToTheFile) {
    put(kExample);
    const QString out = file("shop.xlsx");
    const CliResult r = run({QStringLiteral("history"), QStringLiteral("export"), QStringLiteral("shop.example"), out,
                             QStringLiteral("--json")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.json().object(), QJsonObject({{QStringLiteral("file"), out},
                                              {QStringLiteral("rows"), 3},
                                              {QStringLiteral("columns"), 10}}));
    ASSERT_TRUE(QFile::exists(out));
    EXPECT_EQ(history(), kExample);
    if (!OpenpyxlAvailable()) GTEST_SKIP() << "python3-openpyxl is not installed";
    const std::optional<QJsonObject> book = ReadWorkbook(out);
    ASSERT_TRUE(book);
    const QJsonObject cells = (*book)[u"cells"].toObject();
    EXPECT_EQ(cells[u"A1"].toObject()[u"value"].toString(), QStringLiteral("0"));
    EXPECT_EQ(cells[u"B1"].toObject()[u"value"].toString(), QString::fromUtf8("日期"));
    EXPECT_EQ(cells[u"A3"].toObject()[u"value"].toString(), QStringLiteral("2"));
    EXPECT_EQ(cells[u"C2"].toObject()[u"value"].toString(), QStringLiteral("152/38"));
    EXPECT_EQ(cells[u"J3"].toObject()[u"value"].toString(), QStringLiteral("799"));
    EXPECT_EQ((*book)[u"max_row"].toInt(), 3);
    EXPECT_EQ((*book)[u"max_column"].toInt(), 10);
}

TEST_F(CliHistory, FileFailuresExitOneAndUsageErrorsTwo) {
    put(kExample);
    const CliResult unwritable = run({QStringLiteral("history"), QStringLiteral("export"), QStringLiteral("shop.example"),
                                      file("no/such/dir/out.xlsx"), QStringLiteral("--json")});
    EXPECT_EQ(unwritable.exitCode, 1);
    EXPECT_TRUE(unwritable.out.isEmpty());
    EXPECT_FALSE(unwritable.err.isEmpty());

    for (const QStringList& args : {Words({"history", "frobnicate"}), Words({"history", "show"}),
                                    Words({"history", "show", "a", "b"}), Words({"history", "delete"}),
                                    Words({"history", "export", "a"})}) {
        const CliResult r = run(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(u' ').toStdString();
        EXPECT_FALSE(r.err.isEmpty());
    }
    EXPECT_EQ(history(), kExample);

    // A history that cannot be read (here a directory, which no one can read as a file).
    ASSERT_TRUE(QFile::remove(file("history.txt")));
    ASSERT_TRUE(QDir(m_home.path()).mkdir(QStringLiteral("history.txt")));
    for (const QStringList& args :
         {Words({"history", "--json"}), Words({"history", "show", "a", "--json"}), Words({"history", "delete", "a", "--json"}),
          QStringList{QStringLiteral("history"), QStringLiteral("export"), QStringLiteral("a"), file("a.xlsx"),
                      QStringLiteral("--json")}}) {
        const CliResult r = run(args);
        EXPECT_EQ(r.exitCode, 1) << args.join(u' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_FALSE(r.err.isEmpty());
    }
    EXPECT_TRUE(QFileInfo(file("history.txt")).isDir());
    EXPECT_FALSE(QFile::exists(file("a.xlsx")));
}

}  // namespace
}  // namespace orvex::test
