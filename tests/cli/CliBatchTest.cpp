// orvex-cli batch: the window's batch run over the saved list, one query document per
// entry in list order, empty entries passed over as the window passes them.

#include <QDir>

#include "CliQueryFixture.h"
#include "core/history/HistoryFile.h"
#include "support/HistoryTextReference.h"

namespace orvex::test {
namespace {

using CliBatch = CliQueryFixture;

// A hand-edited list entry of megabytes: each message that names it quotes its first
// 200 characters and says how long it is, instead of repeating it whole per service.
TEST_F(CliBatch, AHugeEntryIsQuotedCutInItsMessages) {
    // 2 * 1024 * 1024 x's plus the 8 characters of ".example" make 2097160, the length the message
    // has to state.
    const QByteArray huge = QByteArray(2 * 1024 * 1024, 'x') + ".example";
    writeFile(QStringLiteral("config.ini"), "[section]\r\nurl=" + huge + "\r\n");
    const CliResult r =
        cli({QStringLiteral("batch"), QStringLiteral("--json"), QStringLiteral("--save")});
    // Bounds all messages together: the entry repeated whole just once would be 32 times this
    // limit.
    EXPECT_LT(r.err.size(), 64 * 1024) << r.err.left(600).toStdString();
    const QString err = QString::fromUtf8(r.err);
    EXPECT_TRUE(
        err.contains(QString(200, u'x') + QStringLiteral("… (%1 characters)").arg(huge.size())))
        << r.err.left(600).toStdString();
    // The check above would also match the tail of a longer quote; the absence of 201 x's in a row
    // shows that the cut falls at exactly 200.
    EXPECT_FALSE(err.contains(QString(201, u'x')));
}

TEST_F(CliBatch, RunsTheListInOrderAndSavesEachDomain) {
    // b comes before a on purpose: output sorted by name would fail the checks below. The tags 2
    // and 1 give the domains different figures, so swapped results show as well.
    writeFile(QStringLiteral("config.ini"), "[section]\r\nurl=b.example,a.example\r\n");
    serveDomain(QStringLiteral("a.example"), 1);
    serveDomain(QStringLiteral("b.example"), 2);
    const CliResult r =
        cli({QStringLiteral("batch"), QStringLiteral("--json"), QStringLiteral("--save")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonArray docs = r.json().array();
    ASSERT_EQ(docs.size(), 2);
    EXPECT_EQ(docs[0].toObject(), Expected(QStringLiteral("b.example"), 2));
    EXPECT_EQ(docs[1].toObject(), Expected(QStringLiteral("a.example"), 1));

    // Each domain saved like auto-save, under its own name and with its own figures.
    QFile history(home.filePath(QStringLiteral("history.txt")));
    ASSERT_TRUE(history.open(QIODevice::ReadOnly));
    const QStringList lines =
        DecodeGbk(history.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Two lines per domain, a section header and one day line: headers at 0 and 2, day lines at 1
    // and 3.
    ASSERT_EQ(lines.size(), 4) << lines.join(u'\n').toStdString();
    for (const auto& [line, tag] : {std::pair{1, 2}, std::pair{3, 1}}) {
        const SiteMetrics texts = ExpectedTexts(tag);
        // Takes what follows the first '=' and cuts it at the first '|', so "day=5/7|8/9" gives
        // "5/7", indexed pages before backlinks.
        EXPECT_EQ(
            lines[line].section(u'=', 1).section(u'|', 0, 0),
            texts[SlotIndex(Slot::BaiduIndexed)] + u'/' + texts[SlotIndex(Slot::BaiduBacklinks)]);
    }
    EXPECT_EQ(lines[0], U("[b.example]"));
    EXPECT_EQ(lines[2], U("[a.example]"));
}

// A daily timer pointed at a data directory without a list must not report success.
TEST_F(CliBatch, OverAnEmptyListSaysSoAndExitsWithOne) {
    struct Case {
        const char* what;
        const char* config;  // nullptr: no config.ini
    };
    // The last case is a list that is not empty as text: ",," splits into three empty entries, and
    // with nothing to query among them it has to be reported like no list at all.
    const Case cases[] = {
        {"no config.ini", nullptr},
        {"no url key", "[section]\r\n"},
        {"an empty value", "[section]\r\nurl=\r\n"},
        {"only empty entries", "[section]\r\nurl=,,\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one home directory, so the previous case's file is removed; a case
        // without a config must not find an old one, wherever it stands in the table.
        QFile::remove(home.filePath(QStringLiteral("config.ini")));
        if (c.config) writeFile(QStringLiteral("config.ini"), c.config);
        const CliResult r =
            cli({QStringLiteral("batch"), QStringLiteral("--json"), QStringLiteral("--save")});
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(
            QStringLiteral("orvex-cli: the saved domain list is empty (") +
            QDir::toNativeSeparators(home.filePath(QStringLiteral("config.ini"))) +
            QStringLiteral("): nothing to query")))
            << r.err.toStdString();
        // A script reading stdout still gets valid JSON when the run fails: an empty array, with
        // the reason on stderr.
        ASSERT_TRUE(r.json().isArray());
        EXPECT_TRUE(r.json().array().isEmpty());
    }
    // The readable form says it the same way, with nothing on stdout.
    const CliResult plain = cli({QStringLiteral("batch")});
    EXPECT_EQ(plain.exitCode, 1);
    EXPECT_TRUE(plain.out.isEmpty());
}

TEST_F(CliBatch, EmptyEntriesAreSkippedWithoutAskingAnything) {
    // Splits into five entries, "", a.example, "", b.example and "", covering an empty entry at
    // the start, in the middle and at the end.
    writeFile(QStringLiteral("config.ini"), "[section]\r\nurl=,a.example,,b.example,\r\n");
    serveDomain(QStringLiteral("a.example"), 1);
    serveDomain(QStringLiteral("b.example"), 2);
    servers.pageRankPages(QStringLiteral("1:1:9"), QString());  // would show if it were asked
    const CliResult r =
        cli({QStringLiteral("batch"), QStringLiteral("--json"), QStringLiteral("--save")});
    // Passed-over entries do not count against the run, so the status stays 0.
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonArray docs = r.json().array();
    // Empty entries keep their place in the output, so document i still belongs to entry i of the
    // list.
    ASSERT_EQ(docs.size(), 5);
    // These are the empty entries. Their slots must be pending, the state of a probe that has not
    // written, and the document must not claim to be complete.
    for (int i : {0, 2, 4}) {
        const QJsonObject doc = docs[i].toObject();
        EXPECT_EQ(doc.value(QStringLiteral("domain")).toString(), QString()) << i;
        EXPECT_FALSE(doc.value(QStringLiteral("complete")).toBool()) << i;
        for (std::size_t k = 0; k < kSlotCount; ++k)
            EXPECT_EQ(Slots(doc).value(SlotKey(Slot(k))), PendingSlot())
                << i << SlotKey(Slot(k)).toStdString();
    }
    EXPECT_EQ(docs[1].toObject(), Expected(QStringLiteral("a.example"), 1));
    EXPECT_EQ(docs[3].toObject(), Expected(QStringLiteral("b.example"), 2));
    // An empty entry asks no engine, not even the PageRank lookup.
    EXPECT_EQ(servers.at(Endpoint::Chinaz).hits("/?PRAddress="), 0);
    // Nothing is saved for an empty entry.
    QFile history(home.filePath(QStringLiteral("history.txt")));
    ASSERT_TRUE(history.open(QIODevice::ReadOnly));
    // "[]" is the section header that saving an empty domain would produce.
    EXPECT_FALSE(DecodeGbk(history.readAll()).contains(QStringLiteral("[]")));
}

TEST_F(CliBatch, TextOutputHasOneBlockPerEntry) {
    writeFile(QStringLiteral("config.ini"), "[section]\r\nurl=a.example,b.example\r\n");
    serveDomain(QStringLiteral("a.example"), 1);
    serveDomain(QStringLiteral("b.example"), 2);
    const CliResult r = cli({QStringLiteral("batch")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // A blank line separates the blocks. Trimming removes the line break after the last block,
    // which would otherwise add to the count below.
    const QStringList blocks = QString::fromUtf8(r.out).trimmed().split(QStringLiteral("\n\n"));
    ASSERT_EQ(blocks.size(), 2) << r.out.toStdString();
    EXPECT_TRUE(blocks[0].startsWith(U("域名: a.example\n")));
    EXPECT_TRUE(blocks[1].startsWith(U("域名: b.example\n")));
    // One domain line and 18 slot lines make 19 lines, joined by 18 line breaks.
    EXPECT_EQ(blocks[1].count(u'\n'), qsizetype(kSlotCount));
}

TEST_F(CliBatch, AQueryThatLearnedNothingGoesOnAndExitsWithThree) {
    // dark.example has no page anywhere: every engine answers 404.
    writeFile(QStringLiteral("config.ini"), "[section]\r\nurl=dark.example,a.example\r\n");
    serveDomain(QStringLiteral("a.example"), 1);
    const CliResult r =
        cli({QStringLiteral("batch"), QStringLiteral("--json"), QStringLiteral("--save")});
    // Status 3 marks a run that went through the list but learned nothing about some domain, as
    // distinct from 1 for an empty list or a failed save.
    EXPECT_EQ(r.exitCode, 3) << r.err.toStdString();
    const QJsonArray docs = r.json().array();
    ASSERT_EQ(docs.size(), 2);
    EXPECT_EQ(docs[0].toObject().value(QStringLiteral("domain")).toString(),
              QStringLiteral("dark.example"));
    // "failed" and not pending: this entry was asked about and got an error, unlike an entry that
    // is passed over.
    EXPECT_EQ(Slots(docs[0].toObject())
                  .value(QStringLiteral("baidu_indexed"))
                  .toObject()
                  .value(QStringLiteral("state")),
              QStringLiteral("failed"));
    EXPECT_EQ(docs[1].toObject(), Expected(QStringLiteral("a.example"), 1));
    const QString err = QString::fromUtf8(r.err);
    EXPECT_TRUE(err.contains(QStringLiteral("nothing saved for \"dark.example\"")))
        << r.err.toStdString();
    // Both Baidu slots stand in a single warning, so one failure of the service is reported with
    // the slots it cost.
    EXPECT_TRUE(
        err.contains(U("orvex-cli: warning: dark.example: 百度返回错误（HTTP 404） (baidu_indexed, "
                       "baidu_backlinks)")))
        << r.err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("warning: a.example"))) << r.err.toStdString();
    // Only the domain that learned something has a section.
    QFile history(home.filePath(QStringLiteral("history.txt")));
    ASSERT_TRUE(history.open(QIODevice::ReadOnly));
    const QString text = DecodeGbk(history.readAll());
    // Since dark.example comes first in the list, a section written for it would push a.example
    // off the start of the file.
    EXPECT_TRUE(text.startsWith(U("[a.example]\r\n"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("dark.example"))) << text.toStdString();

    // Without --save the status is the same: the run learned nothing about one domain.
    EXPECT_EQ(cli({QStringLiteral("batch")}).exitCode, 3);
}

TEST_F(CliBatch, AnEntryThatCannotBeADomainIsPassedOver) {
    // A tab in the saved list (hand-edited): that entry asks nothing and saves nothing.
    writeFile(QStringLiteral("config.ini"), "[section]\r\nurl=bad\t.example,a.example\r\n");
    serveDomain(QStringLiteral("a.example"), 1);
    const CliResult r =
        cli({QStringLiteral("batch"), QStringLiteral("--json"), QStringLiteral("--save")});
    // An entry passed over is not a query that learned nothing, so the status is 0 here and not 3.
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonArray docs = r.json().array();
    ASSERT_EQ(docs.size(), 2);
    EXPECT_FALSE(docs[0].toObject().value(QStringLiteral("complete")).toBool());
    // Pending shows that no probe ran for this entry; a failed request would show another state.
    EXPECT_EQ(Slots(docs[0].toObject()).value(QStringLiteral("baidu_indexed")), PendingSlot());
    EXPECT_EQ(docs[1].toObject(), Expected(QStringLiteral("a.example"), 1));
    // Messages count entries from 1, so entry 1 is docs[0].
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(
        U("entry 1 of the domain list passed over: A domain cannot hold line breaks")))
        << r.err.toStdString();
    // The search is for "bad" alone, the part before the tab, so it finds the entry however the
    // tab would be escaped in the request.
    for (const auto& target : servers.at(Endpoint::Baidu).requests())
        EXPECT_EQ(target.find("bad"), std::string::npos) << target;
    QFile history(home.filePath(QStringLiteral("history.txt")));
    ASSERT_TRUE(history.open(QIODevice::ReadOnly));
    // The whole list of sections is compared, so an extra section under any form of the bad name
    // fails the test.
    EXPECT_EQ(reference::ListHistoryDomains(DecodeGbk(history.readAll())),
              QStringList{QStringLiteral("a.example")});
}

TEST_F(CliBatch, SaveThatCannotWriteExitsWithOne) {
    writeFile(QStringLiteral("config.ini"), "[section]\r\nurl=a.example\r\n");
    serveDomain(QStringLiteral("a.example"), 1);
    // A directory in the place of history.txt makes the save fail for any user, whereas removing
    // write permission would not stop root.
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("history.txt")));
    const CliResult r =
        cli({QStringLiteral("batch"), QStringLiteral("--json"), QStringLiteral("--save")});
    EXPECT_EQ(r.exitCode, 1);
    // The message must name the domain whose result was not saved.
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(QStringLiteral("a.example")))
        << r.err.toStdString();
    // The query itself succeeded, so its document is still printed although saving failed.
    ASSERT_EQ(r.json().array().size(), 1);
}

}  // namespace
}  // namespace orvex::test
