// orvex-cli history, history show, history delete and history export on a temporary
// data directory; many orvex-cli writers on one directory at once; files that are no
// files; domains beyond GBK.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <memory>
#include <thread>

#include "DemoServer.h"
#include "core/base/DataDirLock.h"
#include "core/base/FileCodec.h"
#include "core/history/HistoryFile.h"
#include "support/CliHomeTest.h"
#include "support/CliRunner.h"
#include "support/HistoryExample.h"
#include "support/HistoryTextReference.h"
#include "support/QtWait.h"
#include "support/ScopedEnv.h"
#include "support/WorkbookReader.h"

namespace orvex::test {
namespace {

const QByteArray kExample = kWorkedExampleFile;

QStringList Words(std::initializer_list<const char*> words) {
    QStringList list;
    for (const char* w : words) list.append(QString::fromUtf8(w));
    return list;
}

using CliHistory = CliHomeTest;

TEST_F(CliHistory, ListsTheDomainsOfTheFile) {
    const CliResult none = run(Words({"history", "--json"}));
    EXPECT_EQ(none.exitCode, 0) << none.err.toStdString();
    EXPECT_EQ(none.json().array(), QJsonArray());
    EXPECT_TRUE(QFile::exists(file("history.txt")));  // as the window's read leaves it

    put(kExample);
    const CliResult r = run(Words({"history", "--json"}));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.json().array(),
              QJsonArray({QStringLiteral("shop.example"), QStringLiteral("blog.example")}));
    const CliResult plain = run(Words({"history"}));
    EXPECT_EQ(plain.out, QByteArray("shop.example\nblog.example\n"));
}

TEST_F(CliHistory, ShowsTheRowsOfOneDomain) {
    put(kExample);
    const QJsonArray expected = {
        QJsonObject{{QStringLiteral("key"), QStringLiteral("2011-2-24")},
                    {QStringLiteral("fields"),
                     QJsonArray::fromStringList(Words({"152/38", "221/45", "X/X", "98/12", "110/20",
                                                       "64/9", "30/5", "812", "17/3"}))}},
        QJsonObject{{QStringLiteral("key"), QStringLiteral("2011-2-25")},
                    {QStringLiteral("fields"),
                     QJsonArray::fromStringList(Words({"154/41", "223/47", "X/X", "99/12", "114/21",
                                                       "65/9", "31/6", "799", "18/3"}))}}};
    for (const QStringList& args : {Words({"history", "show", "shop.example", "--json"}),
                                    Words({"history", "--json", "show", "shop.example"})}) {
        const CliResult r = run(args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.json().array(), expected);
    }
    // A domain without a section (the comparison is exact): exit 1, nothing on stdout.
    const CliResult missing = run(Words({"history", "show", "Shop.example", "--json"}));
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.out.isEmpty());
    const CliResult plain = run(Words({"history", "show", "blog.example"}));
    EXPECT_EQ(plain.out,
              QByteArray("2011-2-25\t88/3\t120/4\tX/X\t60/1\t75/2\t40/0\t12/0\t905\t9/0\n"));

    // A file written before 360搜索: nine fields all the same, the last one empty.
    put(kEightFieldExampleFile);
    const CliResult old = run(Words({"history", "show", "shop.example", "--json"}));
    ASSERT_EQ(old.exitCode, 0) << old.err.toStdString();
    EXPECT_EQ(old.json().array()[0].toObject()[u"fields"].toArray(),
              QJsonArray::fromStringList(Words(
                  {"152/38", "221/45", "X/X", "98/12", "110/20", "64/9", "30/5", "812", ""})));
}

TEST_F(CliHistory, DeleteRewritesTheFileAndTellsWhatIsLeft) {
    put(kExample);
    const CliResult r = run(Words({"history", "delete", "shop.example", "--json"}));
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(
        r.json().object(),
        QJsonObject({{QStringLiteral("domains"), QJsonArray({QStringLiteral("blog.example")})}}));
    EXPECT_EQ(
        history(),
        QByteArray(
            "[blog.example]\r\n2011-2-25=88/3|120/4|X/X|60/1|75/2|40/0|12/0|905|9/0\r\n\r\n"));

    const CliResult last = run(Words({"history", "delete", "blog.example", "--json"}));
    EXPECT_EQ(last.json().object(), QJsonObject({{QStringLiteral("domains"), QJsonArray()}}));
    EXPECT_EQ(history(), QByteArray("\r\n"));
}

TEST_F(CliHistory, ExportWritesTheWindowsTableToTheFile) {
    put(kExample);
    const QString out = file("shop.xlsx");
    const CliResult r = run({QStringLiteral("history"), QStringLiteral("export"),
                             QStringLiteral("shop.example"), out, QStringLiteral("--json")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.json().object(), QJsonObject({{QStringLiteral("file"), out},
                                              {QStringLiteral("rows"), 3},
                                              {QStringLiteral("columns"), 11}}));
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
    EXPECT_EQ(cells[u"J3"].toObject()[u"value"].toString(), QStringLiteral("18/3"));
    EXPECT_EQ(cells[u"K3"].toObject()[u"value"].toString(), QStringLiteral("799"));
    EXPECT_EQ((*book)[u"max_row"].toInt(), 3);
    EXPECT_EQ((*book)[u"max_column"].toInt(), 11);
}

// A hand-edited history with a field of 8 MB (and a key as long): every reader gets the
// field cut at 32,767 characters with "…", so the table and the export stay what a
// window and a spreadsheet can take; the file keeps its bytes.
TEST_F(CliHistory, AHugeFieldIsCutWhenReadAndExportedAsItFits) {
    const QByteArray huge(8 * 1024 * 1024, '7');
    const QByteArray file = "[a.example]\r\n2011-2-24=1/2|" + huge + "|X/X\r\n" + huge + "=3/4\r\n";
    put(file);
    const QString cut = QString(kHistoryFieldBound - 1, u'7') + QChar(0x2026);

    const CliResult shown = run(Words({"history", "show", "a.example", "--json"}));
    ASSERT_EQ(shown.exitCode, 0) << shown.err.toStdString();
    const QJsonArray rows = shown.json().array();
    ASSERT_EQ(rows.size(), 2);
    const QJsonObject first = rows[0].toObject();
    EXPECT_EQ(first[u"key"].toString(), QStringLiteral("2011-2-24"));
    EXPECT_EQ(first[u"fields"].toArray()[0].toString(), QStringLiteral("1/2"));
    EXPECT_EQ(first[u"fields"].toArray()[1].toString(), cut);
    EXPECT_EQ(first[u"fields"].toArray()[2].toString(), QStringLiteral("X/X"));
    EXPECT_EQ(rows[1].toObject()[u"key"].toString(), cut);
    EXPECT_EQ(rows[1].toObject()[u"fields"].toArray()[0].toString(), QStringLiteral("3/4"));

    const QString out = this->file("a.xlsx");
    const CliResult exported = run(
        {QStringLiteral("history"), QStringLiteral("export"), QStringLiteral("a.example"), out});
    ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    EXPECT_EQ(history(), file);  // nothing rewritten
    if (!OpenpyxlAvailable()) GTEST_SKIP() << "python3-openpyxl is not installed";
    const std::optional<QJsonObject> book = ReadWorkbook(out);
    ASSERT_TRUE(book);
    const QJsonObject cells = (*book)[u"cells"].toObject();
    EXPECT_EQ(cells[u"D2"].toObject()[u"value"].toString(), cut);
    EXPECT_EQ(cells[u"B3"].toObject()[u"value"].toString(), cut);
}

// The cut never parts a character that UTF-16 writes as two units.
TEST(BoundedHistoryFieldTest, CutsWithAnEllipsisAndNeverInsideACharacter) {
    const QString fits(kHistoryFieldBound, u'a');
    EXPECT_EQ(BoundedHistoryField(fits), fits);
    EXPECT_EQ(BoundedHistoryField(QString(fits + u'b')),
              QString(kHistoryFieldBound - 1, u'a') + QChar(0x2026));
    // An emoji across the cut goes whole.
    const QString emoji =
        QString(kHistoryFieldBound - 2, u'a') + QString::fromUtf8("😀") + QStringLiteral("tail");
    const QString bounded = BoundedHistoryField(emoji);
    EXPECT_EQ(bounded, QString(kHistoryFieldBound - 2, u'a') + QChar(0x2026));
    EXPECT_LE(bounded.size(), kHistoryFieldBound);
}

// A workbook never takes the place of one of the data directory's own files, however
// the name is spelt; the refusal names the file.
TEST_F(CliHistory, ExportNeverOverwritesTheDataDirectorysFiles) {
    put(kExample);
    QFile config(file("config.ini"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("[section]\r\nurl=shop.example\r\n");
    config.close();
    QTemporaryDir other;
    const QString link = other.filePath(QStringLiteral("looks-harmless.xlsx"));
    ASSERT_TRUE(QFile::link(file("history.txt"), link));
    const QString targets[] = {file("history.txt"),
                               file("config.ini"),
                               m_home.path() + QStringLiteral("/./history.txt"),
                               m_home.path() + QStringLiteral("/../") +
                                   QFileInfo(m_home.path()).fileName() +
                                   QStringLiteral("/config.ini"),
                               link,
                               file("endpoints.ini"),
                               file("probes.ini")};
    for (const QString& target : targets) {
        SCOPED_TRACE(target.toStdString());
        const CliResult r = run({QStringLiteral("history"), QStringLiteral("export"),
                                 QStringLiteral("shop.example"), target});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(QString::fromUtf8(r.err).startsWith(
            QStringLiteral(
                "orvex-cli: cannot write %1: it is one of the data directory's own files")
                .arg(target)))
            << r.err.toStdString();
    }
    EXPECT_EQ(history(), kExample);
    EXPECT_FALSE(QFile::exists(file("endpoints.ini")));
    EXPECT_FALSE(QFile::exists(file("probes.ini")));
    // Beside them, any other name is written.
    const CliResult ok = run({QStringLiteral("history"), QStringLiteral("export"),
                              QStringLiteral("shop.example"), file("history.xlsx")});
    EXPECT_EQ(ok.exitCode, 0) << ok.err.toStdString();
}

// A FIFO in the place of history.txt used to hang every command that read it (open()
// waits for a writer); now each says which file and why, at once. A FIFO in the place
// of endpoints.ini no longer holds up a command either. The bound only catches a hang.
TEST_F(CliHistory, AFifoInTheFilesPlaceIsAnErrorAtOnce) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(file("history.txt")).constData(), 0600), 0);
    const QStringList calls[] = {Words({"history"}),
                                 Words({"history", "show", "a.example", "--json"}),
                                 Words({"history", "delete", "a.example"}),
                                 {QStringLiteral("history"), QStringLiteral("export"),
                                  QStringLiteral("a.example"), file("a.xlsx")}};
    for (const QStringList& args : calls) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        QStringList full = args;
        full.prepend(m_home.path());
        full.prepend(QStringLiteral("--home"));
        QElapsedTimer clock;
        clock.start();
        const CliResult r = RunCli(full, {}, 20000);
        std::printf("[ figures  ] FIFO history.txt, %s: exit %d after %lld ms\n",
                    qPrintable(args.join(u' ')), r.exitCode, (long long)clock.elapsed());
        EXPECT_EQ(r.exitCode, 1) << "-1 is a hang";
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_EQ(QString::fromUtf8(r.err),
                  QStringLiteral(
                      "orvex-cli: cannot read %1: is a FIFO (named pipe), not a regular file\n")
                      .arg(file("history.txt")));
    }
    ASSERT_TRUE(QFile::remove(file("history.txt")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(file("endpoints.ini")).constData(), 0600), 0);
    put(kExample);
    const CliResult r =
        RunCli({QStringLiteral("--home"), m_home.path(), QStringLiteral("history")}, {}, 20000);
    EXPECT_NE(r.exitCode, -1) << "hangs on endpoints.ini";
    // The hosts it would name are unknown, so the command does not run on the defaults.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(
        QString::fromUtf8(r.err),
        QStringLiteral("orvex-cli: cannot read %1: is a FIFO (named pipe), not a regular file\n")
            .arg(file("endpoints.ini")));
}

// Domains that GBK cannot hold, saved by query --save: each keeps a section of its own
// (they all were "[??.kr]"-like before), and history show finds it.
TEST_F(CliHistory, DomainsBeyondGbkKeepTheirSectionsAndAreFound) {
    demo::DemoServer server;
    ASSERT_TRUE(server.isRunning());
    ASSERT_TRUE(server.writeEndpointsIni(m_home.path()));
    const QString domains[] = {QString::fromUtf8("한국.kr"), QString::fromUtf8("중국.kr"),
                               QString::fromUtf8("😀.example"), QString::fromUtf8("🎉.example")};
    for (int round = 0; round < 2; ++round) {
        for (const QString& d : domains) {
            const CliResult r = run({QStringLiteral("query"), QStringLiteral("--save"), d});
            ASSERT_NE(r.exitCode, -1);
            ASSERT_NE(r.exitCode, 1) << r.err.toStdString();
        }
    }
    const CliResult list = run(Words({"history", "--json"}));
    ASSERT_EQ(list.exitCode, 0);
    QJsonArray expected;
    for (const QString& d : domains) expected.append(d);
    EXPECT_EQ(list.json().array(), expected);
    const CliResult show = run(
        {QStringLiteral("history"), QStringLiteral("show"), domains[0], QStringLiteral("--json")});
    ASSERT_EQ(show.exitCode, 0);
    ASSERT_EQ(show.json().array().size(), 1);  // the second save of the day replaced the first
    EXPECT_FALSE(show.json().array()[0].toObject()[u"fields"].toArray()[0].toString().isEmpty());
    // On disk: GB18030, which the GB18030 decoder reads back.
    EXPECT_TRUE(QString(QStringDecoder("GB18030").decode(history()))
                    .contains(QLatin1Char('[') + domains[2] + QLatin1Char(']')));
}

// The domain with a line break that used to plant "[evil.example]" with a made-up day:
// nothing of it reaches the file.
TEST_F(CliHistory, AForgedSectionNeverReachesTheFile) {
    demo::DemoServer server;
    ASSERT_TRUE(server.writeEndpointsIni(m_home.path()));
    put(kExample);
    const CliResult r = run({QStringLiteral("query"), QStringLiteral("--save"),
                             QStringLiteral("a.example\n[evil.example]\n2026-12-23=0/0")});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.exitCode, -1);
    EXPECT_EQ(history(), kExample);
}

TEST_F(CliHistory, FileFailuresExitOneAndUsageErrorsTwo) {
    put(kExample);
    const CliResult unwritable =
        run({QStringLiteral("history"), QStringLiteral("export"), QStringLiteral("shop.example"),
             file("no/such/dir/out.xlsx"), QStringLiteral("--json")});
    EXPECT_EQ(unwritable.exitCode, 1);
    EXPECT_TRUE(unwritable.out.isEmpty());
    EXPECT_FALSE(unwritable.err.isEmpty());

    for (const QStringList& args :
         {Words({"history", "frobnicate"}), Words({"history", "show"}),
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
         {Words({"history", "--json"}), Words({"history", "show", "a", "--json"}),
          Words({"history", "delete", "a", "--json"}),
          QStringList{QStringLiteral("history"), QStringLiteral("export"), QStringLiteral("a"),
                      file("a.xlsx"), QStringLiteral("--json")}}) {
        const CliResult r = run(args);
        EXPECT_EQ(r.exitCode, 1) << args.join(u' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_EQ(
            QString::fromUtf8(r.err),
            QStringLiteral("orvex-cli: cannot read %1: Is a directory\n").arg(file("history.txt")));
    }
    EXPECT_TRUE(QFileInfo(file("history.txt")).isDir());
    EXPECT_FALSE(QFile::exists(file("a.xlsx")));
}

// What a newcomer mistypes: a domain without history, an unknown word after history, a
// workbook under another extension, --json before the command.
TEST_F(CliHistory, MistakesAreNamedAndChangeNothing) {
    put(kExample);
    struct Case {
        QStringList args;
        int exitCode;
        QString err;  // what stderr begins with
    };
    const QString noHistory =
        QStringLiteral("orvex-cli: no history for nosuch.example in %1\n").arg(file("history.txt"));
    const Case cases[] = {
        {Words({"history", "show", "nosuch.example"}), 1, noHistory},
        {Words({"history", "show", "nosuch.example", "--json"}), 1, noHistory},
        {Words({"history", "delete", "nosuch.example"}), 1, noHistory},
        {QStringList{QStringLiteral("history"), QStringLiteral("export"),
                     QStringLiteral("nosuch.example"), file("x.xlsx")},
         1, noHistory},
        {Words({"history", "shwo", "shop.example"}), 2,
         QStringLiteral(
             "orvex-cli: unknown word \"shwo\" after history (show, delete, export or chart)\n")},
        {QStringList{QStringLiteral("history"), QStringLiteral("export"),
                     QStringLiteral("shop.example"), file("x.csv")},
         2,
         QStringLiteral("orvex-cli: the workbook's file name must end in .xlsx: \"%1\"\n")
             .arg(file("x.csv"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const CliResult r = run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_TRUE(QString::fromUtf8(r.err).startsWith(c.err)) << r.err.toStdString();
    }
    EXPECT_EQ(history(), kExample);
    EXPECT_FALSE(QFile::exists(file("x.xlsx")));
    EXPECT_FALSE(QFile::exists(file("x.csv")));

    // orvex-cli's own messages follow the locale too.
    {
        const ScopedEnv lcAll("LC_ALL", QByteArray("zh_CN.UTF-8"));
        const CliResult r = run(Words({"history", "show", "nosuch.example"}));
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(QString::fromUtf8(r.err),
                  QStringLiteral("orvex-cli：%1 中没有 nosuch.example 的历史记录\n")
                      .arg(file("history.txt")));
    }

    // --json before the command is the same call as after it.
    const CliResult before = run(Words({"--json", "history", "show", "blog.example"}));
    const CliResult after = run(Words({"history", "show", "blog.example", "--json"}));
    EXPECT_EQ(before.exitCode, 0) << before.err.toStdString();
    EXPECT_EQ(before.out, after.out);
    EXPECT_EQ(before.json().array().size(), 1);
}

// Many orvex-cli writers on one data directory at once: query --save of different
// domains against the demo server and history delete of others, all started together.
// Each holds the directory's lock from its read to its rename, so every saved section is
// there and every deleted one is gone. (Without the lock most sections were lost, and
// deletes came back with the next save that had read the file before them.)
struct WriterCount {
    int savers;
    int deleters;
};

class CliWriters : public ::testing::TestWithParam<WriterCount> {};

TEST_P(CliWriters, ManyProcessesOnOneDirectoryLoseNothing) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    demo::DemoServer server;
    ASSERT_TRUE(server.isRunning());
    ASSERT_TRUE(server.writeEndpointsIni(home.path()));
    const int kSavers = GetParam().savers;
    const int kDeleters = GetParam().deleters;
    constexpr int kKept = 4;
    QString seeded;
    for (int k = 0; k < kDeleters; ++k)
        seeded += QStringLiteral("[gone%1.example]\r\n2011-2-24=1\r\n").arg(k);
    for (int k = 0; k < kKept; ++k)
        seeded += QStringLiteral("[kept%1.example]\r\n2011-2-24=%1\r\n").arg(k);
    {
        QFile f(home.filePath(QStringLiteral("history.txt")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(EncodeFileText(seeded));
    }

    std::vector<std::unique_ptr<QProcess>> processes;
    auto launch = [&](const QStringList& args) {
        processes.push_back(std::make_unique<QProcess>());
        processes.back()->start(QStringLiteral(ORVEX_BIN_DIR "/orvex-cli"),
                                QStringList{QStringLiteral("--home"), home.path()} + args);
    };
    QElapsedTimer clock;
    clock.start();
    for (int k = 0; k < std::max(kSavers, kDeleters); ++k) {
        if (k < kSavers)
            launch({QStringLiteral("query"), QStringLiteral("--save"),
                    QStringLiteral("saved%1.example").arg(k)});
        if (k < kDeleters)
            launch({QStringLiteral("history"), QStringLiteral("delete"),
                    QStringLiteral("gone%1.example").arg(k)});
    }
    for (auto& p : processes) {
        ASSERT_TRUE(p->waitForStarted(20000));
    }
    int waitedNotices = 0;
    for (auto& p : processes) {
        ASSERT_TRUE(p->waitForFinished(120000)) << "hangs";
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0) << p->arguments().join(u' ').toStdString();
        const QByteArray err = p->readAllStandardError();
        if (err.contains("waiting for the lock")) ++waitedNotices;
        EXPECT_FALSE(err.contains("cannot")) << err.toStdString();
    }
    const qint64 ms = clock.elapsed();

    QFile f(home.filePath(QStringLiteral("history.txt")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = DecodeFileBytes(f.readAll());
    const QStringList domains = reference::ListHistoryDomains(text);
    int kept = 0, back = 0;
    for (int k = 0; k < kSavers; ++k)
        kept += domains.contains(QStringLiteral("saved%1.example").arg(k)) ? 1 : 0;
    for (int k = 0; k < kDeleters; ++k)
        back += domains.contains(QStringLiteral("gone%1.example").arg(k)) ? 1 : 0;
    std::printf(
        "[ figures  ] %d query --save and %d history delete started together: %lld ms; saved "
        "sections "
        "there %d of %d, deleted ones back %d of %d; %d said they waited\n",
        kSavers, kDeleters, (long long)ms, kept, kSavers, back, kDeleters, waitedNotices);
    for (int k = 0; k < kSavers; ++k)
        EXPECT_EQ(domains.count(QStringLiteral("saved%1.example").arg(k)), 1) << k;
    for (int k = 0; k < kDeleters; ++k)
        EXPECT_FALSE(domains.contains(QStringLiteral("gone%1.example").arg(k))) << k;
    for (int k = 0; k < kKept; ++k) {
        const std::vector<HistoryRow> rows =
            reference::DomainHistoryRows(text, QStringLiteral("kept%1.example").arg(k));
        ASSERT_EQ(rows.size(), 1u) << k;
        EXPECT_EQ(rows[0].key, QStringLiteral("2011-2-24"));
        EXPECT_EQ(rows[0].fields.value(0), QString::number(k));
    }
    EXPECT_EQ(domains.size(), kSavers + kKept);
}

INSTANTIATE_TEST_SUITE_P(Counts, CliWriters,
                         ::testing::Values(WriterCount{16, 8}, WriterCount{60, 40}),
                         [](const ::testing::TestParamInfo<WriterCount>& info) {
                             return std::to_string(info.param.savers) + "_saves_" +
                                    std::to_string(info.param.deleters) + "_deletes";
                         });

// A writer that finds the directory locked says so on stderr after a second, and goes
// on as soon as the holder lets go.
TEST(CliWriter, AWriterThatWaitsSaysSo) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ASSERT_TRUE(reference::WriteHistoryText(
        home.path(), QStringLiteral("[a.example]\r\n2011-2-24=1/1|2/2|3/3|4/4|5/5|6/6|7/7|8")));
    std::optional<FileValue<DataDirLock>> held(DataDirLock::Acquire(home.path()));
    ASSERT_TRUE(*held);
    QProcess cli;
    cli.start(QStringLiteral(ORVEX_BIN_DIR "/orvex-cli"),
              {QStringLiteral("--home"), home.path(), QStringLiteral("history"),
               QStringLiteral("delete"), QStringLiteral("a.example")});
    ASSERT_TRUE(cli.waitForStarted(20000));
    QByteArray err;
    EXPECT_TRUE(WaitUntil(
        [&] {
            err += cli.readAllStandardError();
            return err.contains("waiting for the lock") || cli.state() == QProcess::NotRunning;
        },
        20000));
    EXPECT_EQ(cli.state(), QProcess::Running) << "did not wait";
    held.reset();
    ASSERT_TRUE(cli.waitForFinished(20000));
    err += cli.readAllStandardError();
    EXPECT_EQ(cli.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(err),
              QStringLiteral("orvex-cli: waiting for the lock of %1 (held by process %2)\n")
                  .arg(home.path())
                  .arg(::getpid()));
}

}  // namespace
}  // namespace orvex::test
