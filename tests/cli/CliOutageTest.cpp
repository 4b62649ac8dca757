// orvex-cli query against the demo engine server when engines hang: the query's
// deadline ends it, a hanging engine delays no other, and the exit status tells an
// outage from data. Each case prints its figures ("[ figures  ]") for docs/faults.md; the
// bounds only catch a query that hangs (the fetch limit alone would allow minutes).

#include "DemoServer.h"
#include "support/CliRunner.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

namespace orvex::test {
namespace {

using demo::DemoServer;
using demo::Fault;

constexpr int kHangCatcherMs = 30000;   // far below any chain of 20 s fetch limits

class CliOutage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(server.isRunning());
    }
    void writeEndpoints(int timeoutMs, int deadlineMs) {
        QFile f(home.filePath(QStringLiteral("endpoints.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(server.endpointsIniText(timeoutMs) + "query_deadline_ms=" + QByteArray::number(deadlineMs) + "\r\n");
    }
    CliResult query(long long* ms) {
        QElapsedTimer t;
        t.start();
        CliResult r = RunCli({QStringLiteral("--home"), home.path(), QStringLiteral("query"), QStringLiteral("--json"),
                              QStringLiteral("a.example")});
        *ms = t.elapsed();
        return r;
    }
    static QJsonObject Slots(const CliResult& r) { return r.json().object().value(QStringLiteral("slots")).toObject(); }

    QTemporaryDir home;
    DemoServer server;
};

TEST_F(CliOutage, EveryEngineHangingEndsAtTheDeadlineAndExitsThree) {
    server.setFault(Fault::NeverAnswer);
    constexpr int kDeadlineMs = 3000;
    writeEndpoints(20000, kDeadlineMs);   // the fetch limit as shipped
    long long ms = 0;
    const CliResult r = query(&ms);
    std::printf("[ figures  ] orvex-cli query, every engine never answers, fetch limit 20000 ms, deadline %d ms: "
                "%lld ms from start to exit (claim: the deadline + 1 s, program start included)\n",
                kDeadlineMs, ms);
    EXPECT_LE(ms, kHangCatcherMs);
    EXPECT_EQ(r.exitCode, 3) << r.err.toStdString();
    const QJsonObject slots = Slots(r);
    for (std::size_t k = 0; k < kSlotCount; ++k) {
        const QJsonObject slot = slots.value(SlotKey(Slot(k))).toObject();
        SCOPED_TRACE(SlotKey(Slot(k)).toStdString());
        // The services that are gone were not asked and waited for nothing.
        if (!BuiltInRetiredReason(Slot(k)).isEmpty()) {
            EXPECT_EQ(slot.value(QStringLiteral("state")).toString(), QStringLiteral("retired"));
            continue;
        }
        EXPECT_EQ(slot.value(QStringLiteral("state")).toString(), QStringLiteral("failed"));
        EXPECT_TRUE(slot.value(QStringLiteral("reason")).toString().startsWith(QString::fromUtf8("查询超过总时限，没有等到")))
            << slot.value(QStringLiteral("reason")).toString().toStdString();
    }
}

TEST_F(CliOutage, OneEngineHangingDelaysNoOther) {
    server.setDelayMs(20);
    server.setFault(Endpoint::Baidu, Fault::NeverAnswer);
    constexpr int kFetchLimitMs = 1500;
    constexpr int kDeadlineMs = 3 * kFetchLimitMs;
    writeEndpoints(kFetchLimitMs, kDeadlineMs);
    long long ms = 0;
    const CliResult r = query(&ms);
    std::printf("[ figures  ] orvex-cli query, Baidu never answers, the rest at 20 ms, fetch limit %d ms, deadline %d ms: "
                "%lld ms from start to exit (claim: within the deadline)\n",
                kFetchLimitMs, kDeadlineMs, ms);
    EXPECT_LE(ms, kHangCatcherMs);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject slots = Slots(r);
    const SiteMetrics figures = demo::ExpectedOverview(QStringLiteral("a.example"));
    for (std::size_t k = 0; k < kSlotCount; ++k) {
        const Slot slot = Slot(k);
        SCOPED_TRACE(SlotKey(Slot(k)).toStdString());
        const QJsonObject o = slots.value(SlotKey(slot)).toObject();
        if (!BuiltInRetiredReason(slot).isEmpty()) {
            // Not asked: "停用", no number, and why.
            EXPECT_EQ(o, QJsonObject({{QStringLiteral("text"), kRetired},
                                      {QStringLiteral("number"), QJsonValue()},
                                      {QStringLiteral("state"), QStringLiteral("retired")},
                                      {QStringLiteral("reason"), BuiltInRetiredReason(slot)}}));
        } else if (slot == Slot::BaiduIndexed || slot == Slot::BaiduBacklinks) {
            EXPECT_EQ(o.value(QStringLiteral("state")).toString(), QStringLiteral("failed"));
            EXPECT_TRUE(o.value(QStringLiteral("reason")).toString().startsWith(QString::fromUtf8("百度超时")));
        } else {
            EXPECT_EQ(o.value(QStringLiteral("state")).toString(), QStringLiteral("ok"));
            EXPECT_EQ(o.value(QStringLiteral("text")).toString(), figures[k]);
        }
    }
    EXPECT_EQ(QString::fromUtf8(r.err).trimmed(),
              QString::fromUtf8("orvex-cli: warning: a.example: 百度超时 (baidu_indexed, baidu_backlinks)"));
}

}  // namespace
}  // namespace orvex::test
