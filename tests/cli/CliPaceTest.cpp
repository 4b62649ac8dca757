// orvex-cli batch against the demo engine server when engines count how fast they are
// asked: a paced run stays within what they tolerate, refusals are waited out and asked
// again at the end of the run, a host that refuses twice is left for the run, and
// SIGTERM stops a run with every finished domain saved.

#include <gtest/gtest.h>
#include <signal.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "DemoPages.h"
#include "DemoServer.h"
#include "core/base/TextCodec.h"
#include "core/history/HistoryFile.h"
#include "support/CliRunner.h"

namespace orvex::test {
namespace {

using demo::DemoServer;
using demo::Fault;

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

class CliPace : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(server.isRunning());
    }
    // The server's endpoints.ini with its [pace] section replaced by pace's lines.
    void writeEndpoints(const QByteArray& pace) {
        QByteArray text = server.endpointsIniText(10000);
        text.replace(QByteArray("[pace]\r\ndefault=off\r\n"),
                     QByteArray(QByteArray("[pace]\r\n") + pace));
        write(QStringLiteral("endpoints.ini"), text);
    }
    void writeList(const QByteArray& domains) {
        write(QStringLiteral("config.ini"), "[section]\r\nurl=" + domains + "\r\n");
    }
    void write(const QString& name, const QByteArray& bytes) {
        QFile f(home.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    CliResult batch() {
        return RunCli({QStringLiteral("--home"), home.path(), QStringLiteral("batch"),
                       QStringLiteral("--json"), QStringLiteral("--save")});
    }
    // Today's saved figures of domain, by slot (nullopt: the day line has none).
    std::array<std::optional<QString>, kSlotCount> saved(const QString& domain) const {
        QFile f(home.filePath(QStringLiteral("history.txt")));
        if (!f.open(QIODevice::ReadOnly)) return {};
        const QStringList lines = DecodeGbk(f.readAll()).split(QStringLiteral("\r\n"));
        const qsizetype at = lines.indexOf(u'[' + domain + u']');
        if (at < 0 || at + 1 >= lines.size()) return {};
        return DayLineValues(lines[at + 1]);
    }
    static QJsonObject Slot(const QJsonValue& doc, orvex::Slot slot) {
        return doc.toObject()
            .value(QStringLiteral("slots"))
            .toObject()
            .value(SlotKey(slot))
            .toObject();
    }

    QTemporaryDir home;
    DemoServer server;
};

// Every engine tolerates 2 requests at once, then one every 100 ms; the pace asks 2 at
// once, then one every 400 ms (at least 320 ms with its spread), which leaves a request
// delayed on its way (a loaded machine, a sanitizer build) 220 ms before the one after it
// could reach the engine too soon. Four domains ask every engine more often than its
// burst allows.
struct PaceCase {
    const char* name;
    const char* pace;
    bool refused;
};
class CliPaceAgainstLimit : public CliPace, public ::testing::WithParamInterface<PaceCase> {};

TEST_P(CliPaceAgainstLimit, APacedRunIsNeverRefusedAnUnpacedOneIs) {
    server.setLimit(ParsePaceRule(QStringLiteral("2/100ms")));
    writeEndpoints(QByteArray("default=") + GetParam().pace + "\r\n");
    writeList("a.example,b.example,c.example,d.example");
    const CliResult r = batch();
    ASSERT_EQ(r.json().array().size(), 4) << r.err.toStdString();
    if (GetParam().refused) {
        EXPECT_GT(server.totalRefusals(), 0);
    } else {
        EXPECT_EQ(server.totalRefusals(), 0) << r.err.toStdString();
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        for (const QJsonValue& doc : r.json().array())
            EXPECT_EQ(
                Slot(doc, orvex::Slot::BaiduIndexed).value(QStringLiteral("state")).toString(),
                QStringLiteral("ok"));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CliPaceAgainstLimit,
                         ::testing::Values(PaceCase{"Paced", "2/400ms", false},
                                           PaceCase{"Off", "off", true}),
                         [](const ::testing::TestParamInfo<PaceCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(CliPace, A429IsWaitedOutAndTheRetryRoundSavesWhatItLearns) {
    // Baidu takes one request a second and asks a refused client to come back in 2 s:
    // the query's second Baidu request is refused, the retry round asks it again.
    server.setLimit(Endpoint::Baidu, ParsePaceRule(QStringLiteral("1/1s")));
    server.setRetryAfter(Endpoint::Baidu, 2);
    writeEndpoints("default=1000/1s\r\n");  // paced (so refusals pause), but never waiting
    writeList("a.example");
    const CliResult r = batch();
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();

    // The document keeps the first answers: the refusal, and why.
    const QJsonArray docs = r.json().array();
    ASSERT_EQ(docs.size(), 1);
    const QJsonObject first = Slot(docs[0], orvex::Slot::BaiduIndexed);
    EXPECT_EQ(first.value(QStringLiteral("state")).toString(), QStringLiteral("blocked"));
    EXPECT_EQ(first.value(QStringLiteral("reason")).toString(),
              U("百度限制了请求频率（HTTP 429），2 秒后可再试"));
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(QStringLiteral("retry: a.example")))
        << r.err.toStdString();

    // One refusal, and the page asked again once after it.
    EXPECT_EQ(server.refusals(Endpoint::Baidu), 1);
    EXPECT_EQ(server.hits(Endpoint::Baidu, "/s?wd=site%3Aa.example"), 2);
    // Saved with what the retry learned, and what the first query learned.
    const SiteMetrics expected = demo::ExpectedOverview(QStringLiteral("a.example"));
    const auto line = saved(QStringLiteral("a.example"));
    ASSERT_TRUE(line[SlotIndex(orvex::Slot::BaiduIndexed)]);
    EXPECT_EQ(*line[SlotIndex(orvex::Slot::BaiduIndexed)],
              expected[SlotIndex(orvex::Slot::BaiduIndexed)]);
    EXPECT_EQ(*line[SlotIndex(orvex::Slot::BaiduBacklinks)],
              expected[SlotIndex(orvex::Slot::BaiduBacklinks)]);
    EXPECT_EQ(*line[SlotIndex(orvex::Slot::GoogleIndexed)],
              expected[SlotIndex(orvex::Slot::GoogleIndexed)]);
}

TEST_F(CliPace, AHostRefusedTwiceIsLeftForTheRun) {
    // Baidu refuses every request and asks for 3 s: the first request is refused, the
    // rest of the run's Baidu requests wait for that pause to pass without being sent,
    // the retry round's first one is refused again, and then Baidu is left.
    server.setFault(Endpoint::Baidu, Fault::TooManyRequests);
    server.setRetryAfter(Endpoint::Baidu, 3);
    writeEndpoints("default=1000/1s\r\n");
    writeList("a.example,b.example");
    const CliResult r = batch();
    EXPECT_EQ(server.hits(Endpoint::Baidu), 2) << r.err.toStdString();
    const QJsonArray docs = r.json().array();
    ASSERT_EQ(docs.size(), 2);
    EXPECT_EQ(Slot(docs[1], orvex::Slot::BaiduIndexed).value(QStringLiteral("state")).toString(),
              QStringLiteral("blocked"));
    EXPECT_TRUE(Slot(docs[1], orvex::Slot::BaiduIndexed)
                    .value(QStringLiteral("reason"))
                    .toString()
                    .startsWith(U("百度刚拒绝过请求，暂停询问")));
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(U("百度已两次拒绝请求，本次运行不再询问")))
        << r.err.toStdString();
    // The other engines answered throughout, and were saved.
    EXPECT_EQ(Slot(docs[1], orvex::Slot::BingIndexed).value(QStringLiteral("state")).toString(),
              QStringLiteral("ok"));
    EXPECT_EQ(r.exitCode, 0);
}

TEST_F(CliPace, SigtermStopsABatchWithEveryFinishedDomainSaved) {
    // Every page takes 50 ms and Baidu one request per 300 ms: a long list runs for a
    // while, its documents coming as each domain ends.
    server.setDelayMs(50);
    writeEndpoints("default=off\r\nbaidu=1/300ms\r\n");
    QByteArray list;
    for (int i = 0; i < 40; ++i)
        list += (i ? "," : "") + QByteArray("d") + QByteArray::number(i) + ".example";
    writeList(list);
    QProcess cli;
    cli.setProgram(QStringLiteral(ORVEX_BIN_DIR "/orvex-cli"));
    cli.setArguments({QStringLiteral("--home"), home.path(), QStringLiteral("batch"),
                      QStringLiteral("--json"), QStringLiteral("--save")});
    cli.start();
    ASSERT_TRUE(cli.waitForStarted());
    // Two documents out: the run is under way, and streams them.
    QByteArray out;
    while (out.count("\"domain\"") < 2 && cli.state() == QProcess::Running &&
           cli.waitForReadyRead(30000))
        out += cli.readAllStandardOutput();
    ASSERT_GE(out.count("\"domain\""), 2) << out.toStdString();
    ::kill(pid_t(cli.processId()), SIGTERM);
    ASSERT_TRUE(cli.waitForFinished(30000));
    out += cli.readAllStandardOutput();
    const QByteArray err = cli.readAllStandardError();
    // It ends by the signal, after the saves that waited are written.
    EXPECT_EQ(cli.exitStatus(), QProcess::CrashExit) << err.toStdString();
    EXPECT_TRUE(err.contains("batch stopped by SIGTERM")) << err.toStdString();

    // The array is whole, and every domain in it is saved with its figures.
    const QJsonArray docs = QJsonDocument::fromJson(out).array();
    ASSERT_GE(docs.size(), 2) << out.toStdString();
    EXPECT_LT(docs.size(), 40);
    // The query that was stopped is not saved: one section per finished domain.
    QFile history(home.filePath(QStringLiteral("history.txt")));
    ASSERT_TRUE(history.open(QIODevice::ReadOnly));
    EXPECT_EQ(history.readAll().count(QByteArray("\r\n[")), docs.size() - 1);
    for (const QJsonValue& doc : docs) {
        const QString domain = doc.toObject().value(QStringLiteral("domain")).toString();
        const auto line = saved(domain);
        ASSERT_TRUE(line[SlotIndex(orvex::Slot::BingIndexed)]) << domain.toStdString();
        EXPECT_EQ(*line[SlotIndex(orvex::Slot::BingIndexed)],
                  demo::ExpectedOverview(domain)[SlotIndex(orvex::Slot::BingIndexed)]);
    }
}

}  // namespace
}  // namespace orvex::test
