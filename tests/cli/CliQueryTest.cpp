// orvex-cli query and batch against loopback engines named in an endpoints.ini of a
// temporary data directory.

#include "support/EngineServers.h"
#include "support/CliRunner.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvex::test {
namespace {

class CliQuery : public ::testing::Test {
protected:
    QTemporaryDir home;
    EngineServers servers;

    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        writeFile(QStringLiteral("endpoints.ini"), servers.endpointsIni(servers.endpoints()));
    }
    void writeFile(const QString& name, const QByteArray& bytes) {
        QFile f(home.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Every probe page of domain with value tag + row number; PageRank tag too.
    void serveDomain(const QString& domain, int tag) {
        const auto& rows = ExpectedProbes();
        for (std::size_t i = 0; i < rows.size(); ++i)
            servers.probePage(rows[i], Value(tag, i), PageCharset::Utf8, domain);
        servers.pageRankPages(QStringLiteral("1:1:") + QString::number(tag), domain);
    }
    static QString Value(int tag, std::size_t row) {
        return QString::number(tag) + QStringLiteral(",") + QString::number(10 + row);
    }
    // The document the query of domain must print when served by serveDomain.
    static QJsonObject Expected(const QString& domain, int tag) {
        QJsonObject doc{{QStringLiteral("domain"), domain}};
        const auto& rows = ExpectedProbes();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            QString v = Value(tag, i).remove(QLatin1Char(','));
            // An empty end marker runs to the end of the page.
            if (!*rows[i].end) v += QStringLiteral("</body></html>");
            doc.insert(SlotObjectName(rows[i].slot), v);
        }
        doc.insert(QStringLiteral("Label15"), QString::number(tag));
        return doc;
    }
    CliResult cli(QStringList args) {
        return RunCli(QStringList{QStringLiteral("--home"), home.path()} + args);
    }
};

TEST_F(CliQuery, QueryPrintsAllEighteenSlots) {
    serveDomain(QStringLiteral("a.example"), 7);
    const CliResult r = cli({QStringLiteral("query"), QStringLiteral("a.example"), QStringLiteral("--json")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.json().object(), Expected(QStringLiteral("a.example"), 7));
}

TEST_F(CliQuery, EmptyAddressRunsOnlyThePageRankLookup) {
    servers.pageRankPages(QStringLiteral("1:1:2"), QString());
    const CliResult r = cli({QStringLiteral("query"), QStringLiteral("--json"), QStringLiteral("--save"), QString()});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject doc = r.json().object();
    EXPECT_EQ(doc.value(QStringLiteral("domain")).toString(), QString());
    for (std::size_t i = 0; i < kSlotCount; ++i)
        EXPECT_EQ(doc.value(QLatin1String(kSlotTable[i].objectName)).toString(),
                  Slot(i) == Slot::PageRank ? QStringLiteral("2") : kPending) << kSlotTable[i].objectName;
    for (Endpoint e : EngineServers::kUsed)
        if (e != Endpoint::Chinaz) EXPECT_EQ(servers.at(e).totalHits(), 0);
    // The query never completes, so nothing is saved.
    EXPECT_FALSE(QFile::exists(home.filePath(QStringLiteral("history.txt"))));
}

TEST_F(CliQuery, ReportOnlyAfterACompletedQuery) {
    serveDomain(QStringLiteral("a.example"), 4);
    CliResult r = cli({QStringLiteral("query"), QStringLiteral("--report"), QStringLiteral("--json"), QStringLiteral("a.example")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString report = r.json().object().value(QStringLiteral("report")).toString();
    EXPECT_TRUE(report.startsWith(U("有关a.example的SEO数据\r\n"))) << report.toStdString();
    EXPECT_TRUE(report.contains(U("谷歌PR:4"))) << report.toStdString();

    // The empty address never completes: the report is refused as the window refuses it.
    r = cli({QStringLiteral("query"), QStringLiteral("--report"), QStringLiteral("--json"), QString()});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.json().object().value(QStringLiteral("report")).isNull());
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(U("你尚未查询域名")));
}

TEST_F(CliQuery, SaveThatCannotWriteExitsWithOne) {
    serveDomain(QStringLiteral("a.example"), 3);
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("history.txt")));   // in the way of the file
    const CliResult r = cli({QStringLiteral("query"), QStringLiteral("--save"), QStringLiteral("--json"), QStringLiteral("a.example")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(r.err.isEmpty());
}

TEST_F(CliQuery, BatchRunsTheListInOrder) {
    writeFile(QStringLiteral("config.ini"), "[section]\r\nurl=b.example,a.example\r\n");
    serveDomain(QStringLiteral("a.example"), 1);
    serveDomain(QStringLiteral("b.example"), 2);
    const CliResult r = cli({QStringLiteral("batch"), QStringLiteral("--json"), QStringLiteral("--save")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonArray docs = r.json().array();
    ASSERT_EQ(docs.size(), 2);
    EXPECT_EQ(docs[0].toObject(), Expected(QStringLiteral("b.example"), 2));
    EXPECT_EQ(docs[1].toObject(), Expected(QStringLiteral("a.example"), 1));

    // Each domain saved like auto-save.
    QFile history(home.filePath(QStringLiteral("history.txt")));
    ASSERT_TRUE(history.open(QIODevice::ReadOnly));
    const QString text = DecodeGbk(history.readAll());
    EXPECT_TRUE(text.contains(U("[a.example]\r\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(U("[b.example]\r\n"))) << text.toStdString();
}

TEST_F(CliQuery, BatchOverAnEmptyListPrintsAnEmptyArray) {
    const CliResult r = cli({QStringLiteral("batch"), QStringLiteral("--json")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    ASSERT_TRUE(r.json().isArray());
    EXPECT_TRUE(r.json().array().isEmpty());
}

TEST_F(CliQuery, BatchGoesOnPastAnEmptyEntry) {
    writeFile(QStringLiteral("config.ini"), "[section]\r\nurl=a.example,,b.example\r\n");
    serveDomain(QStringLiteral("a.example"), 1);
    serveDomain(QStringLiteral("b.example"), 2);
    const CliResult r = cli({QStringLiteral("batch"), QStringLiteral("--json")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonArray docs = r.json().array();
    ASSERT_EQ(docs.size(), 3);
    EXPECT_EQ(docs[1].toObject().value(QStringLiteral("domain")).toString(), QString());
    EXPECT_EQ(docs[1].toObject().value(QStringLiteral("Labelslbd")).toString(), kPending);
    EXPECT_EQ(docs[2].toObject(), Expected(QStringLiteral("b.example"), 2));
}

}  // namespace
}  // namespace orvex::test
