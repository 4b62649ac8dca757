// orvex-cli query against the demo engine server when engines hang: the query's
// deadline ends it, a hanging engine delays no other, and the exit status tells an
// outage from data. Each case prints its figures ("[ figures  ]") for docs/faults.md; the
// bounds only catch a query that hangs (the fetch limit alone would allow minutes).

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cstdio>

#include "DemoServer.h"
#include "support/CliRunner.h"

namespace orvex::test {
namespace {

using demo::DemoServer;
using demo::Fault;

constexpr int kHangCatcherMs = 30000;  // far below any chain of 20 s fetch limits

class CliOutage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(server.isRunning());
    }
    void writeEndpoints(int timeoutMs, int deadlineMs) {
        QFile f(home.filePath(QStringLiteral("endpoints.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(server.endpointsIniText(timeoutMs) +
                "query_deadline_ms=" + QByteArray::number(deadlineMs) + "\r\n");
    }
    CliResult run(const QString& command, long long* ms) {
        QElapsedTimer t;
        t.start();
        CliResult r = RunCli({QStringLiteral("--home"), home.path(), command,
                              QStringLiteral("--json"), QStringLiteral("a.example")});
        *ms = t.elapsed();
        return r;
    }
    CliResult query(long long* ms) {
        QElapsedTimer t;
        t.start();
        CliResult r = RunCli({QStringLiteral("--home"), home.path(), QStringLiteral("query"),
                              QStringLiteral("--json"), QStringLiteral("a.example")});
        *ms = t.elapsed();
        return r;
    }
    static QJsonObject Slots(const CliResult& r) {
        return r.json().object().value(QStringLiteral("slots")).toObject();
    }

    QTemporaryDir home;
    DemoServer server;
};

TEST_F(CliOutage, EveryEngineHangingEndsAtTheDeadlineAndExitsThree) {
    server.setFault(Fault::NeverAnswer);
    constexpr int kDeadlineMs = 3000;
    writeEndpoints(20000, kDeadlineMs);  // the fetch limit as shipped
    long long ms = 0;
    const CliResult r = query(&ms);
    std::printf(
        "[ figures  ] orvex-cli query, every engine never answers, fetch limit 20000 ms, deadline "
        "%d ms: "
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
        EXPECT_TRUE(slot.value(QStringLiteral("reason"))
                        .toString()
                        .startsWith(QString::fromUtf8("查询超过总时限，没有等到")))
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
    std::printf(
        "[ figures  ] orvex-cli query, Baidu never answers, the rest at 20 ms, fetch limit %d ms, "
        "deadline %d ms: "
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
            EXPECT_TRUE(o.value(QStringLiteral("reason"))
                            .toString()
                            .startsWith(QString::fromUtf8("百度超时")));
        } else {
            EXPECT_EQ(o.value(QStringLiteral("state")).toString(), QStringLiteral("ok"));
            EXPECT_EQ(o.value(QStringLiteral("text")).toString(), figures[k]);
        }
    }
    EXPECT_EQ(QString::fromUtf8(r.err).trimmed(),
              QString::fromUtf8(
                  "orvex-cli: warning: a.example: 百度超时 (baidu_indexed, baidu_backlinks)"));
}

// The twelve values of a detail document with their states.
QJsonObject DetailStates(const CliResult& r) {
    return r.json().object().value(QStringLiteral("states")).toObject();
}

TEST_F(CliOutage, DetailAndWeightWithEveryEngineHangingEndAtTheDeadlineAskingEachHostOnce) {
    server.setFault(Fault::NeverAnswer);
    constexpr int kDeadlineMs = 3000;
    writeEndpoints(20000, kDeadlineMs);  // the fetch limit as shipped
    long long detailMs = 0;
    const CliResult detail = run(QStringLiteral("detail"), &detailMs);
    long long weightMs = 0;
    const CliResult weight = run(QStringLiteral("weight"), &weightMs);
    std::printf(
        "[ figures  ] orvex-cli detail / weight, every engine never answers, fetch limit 20000 ms, "
        "deadline %d ms: "
        "%lld ms / %lld ms from start to exit (claim: the deadline + 1 s, program start "
        "included)\n",
        kDeadlineMs, detailMs, weightMs);
    EXPECT_LE(detailMs, kHangCatcherMs);
    EXPECT_LE(weightMs, kHangCatcherMs);
    // The deadline cut the first page of each engine; nothing after it was sent.
    EXPECT_EQ(server.hits(Endpoint::Baidu), 1);
    EXPECT_EQ(server.hits(Endpoint::Google), 1);
    EXPECT_EQ(server.hits(Endpoint::Aizhan), 1);

    EXPECT_EQ(detail.exitCode, 3) << detail.err.toStdString();
    const QJsonObject states = DetailStates(detail);
    ASSERT_EQ(states.size(), 12);
    for (auto it = states.begin(); it != states.end(); ++it) {
        const QJsonObject o = it.value().toObject();
        EXPECT_EQ(o.value(QStringLiteral("state")).toString(), QStringLiteral("failed"))
            << it.key().toStdString();
        EXPECT_TRUE(o.value(QStringLiteral("reason"))
                        .toString()
                        .startsWith(QString::fromUtf8("查询超过总时限，没有等到")))
            << it.key().toStdString();
    }
    // The texts stay those of a query that found nothing; the states say they were not read.
    EXPECT_EQ(detail.json().object().value(QStringLiteral("baidu_all")).toString(),
              QStringLiteral("0"));
    EXPECT_TRUE(QString::fromUtf8(detail.err)
                    .contains(QString::fromUtf8(
                        "orvex-cli: warning: a.example: 查询超过总时限，没有等到百度 (baidu_day")))
        << detail.err.toStdString();

    EXPECT_EQ(weight.exitCode, 3) << weight.err.toStdString();
    const QJsonObject w = weight.json().object();
    EXPECT_EQ(w.value(QStringLiteral("state")).toString(), QStringLiteral("failed"));
    EXPECT_EQ(w.value(QStringLiteral("reason")).toString(),
              QString::fromUtf8("查询超过总时限，没有等到爱站"));
    EXPECT_EQ(
        QString::fromUtf8(weight.err).trimmed(),
        QString::fromUtf8("orvex-cli: warning: a.example: 查询超过总时限，没有等到爱站 (weight)"));
}

TEST_F(CliOutage, DetailAsksAnEngineThatTimedOutNoMoreInTheSameQuery) {
    server.setFault(Fault::NeverAnswer);
    constexpr int kFetchLimitMs = 1000;
    writeEndpoints(kFetchLimitMs, 60000);
    long long ms = 0;
    const CliResult r = run(QStringLiteral("detail"), &ms);
    std::printf(
        "[ figures  ] orvex-cli detail, every engine never answers, fetch limit %d ms, deadline "
        "60000 ms: "
        "%lld ms from start to exit (claim: one fetch limit, the engines side by side)\n",
        kFetchLimitMs, ms);
    EXPECT_LE(ms, kHangCatcherMs);
    EXPECT_EQ(r.exitCode, 3) << r.err.toStdString();
    EXPECT_EQ(server.hits(Endpoint::Baidu), 1);
    EXPECT_EQ(server.hits(Endpoint::Google), 1);
    const QJsonObject states = DetailStates(r);
    // The first page of each engine timed out; the others were not asked.
    const std::pair<const char*, const char*> reasons[] = {
        {"baidu_day", "百度超时"},
        {"baidu_week", "百度超时（本次查询中不再等待）"},
        {"baidu_all", "百度超时（本次查询中不再等待）"},
        {"baidu_home_first", "百度超时（本次查询中不再等待）"},
        {"google_day", "谷歌超时"},
        {"google_all", "谷歌超时（本次查询中不再等待）"},
        {"google_snapshot", "谷歌超时"},
    };
    for (const auto& [key, reason] : reasons) {
        const QJsonObject o = states.value(QString::fromLatin1(key)).toObject();
        EXPECT_EQ(o.value(QStringLiteral("state")).toString(), QStringLiteral("failed")) << key;
        EXPECT_EQ(o.value(QStringLiteral("reason")).toString(), QString::fromUtf8(reason)) << key;
    }
}

// A refusal is told from an outage: the values are blocked, and with nothing read the
// exit status is 3. Aizhan has no verification page the program knows; probes.ini
// names the demo server's.
TEST_F(CliOutage, DetailAndWeightRefusedAreBlockedAndExitThree) {
    QFile probes(home.filePath(QStringLiteral("probes.ini")));
    ASSERT_TRUE(probes.open(QIODevice::WriteOnly));
    probes.write("[blocked]\naizhan = " + demo::kDemoVerificationText.toUtf8() + "\n");
    probes.close();
    writeEndpoints(5000, 60000);
    const struct {
        Fault fault;
        const char* baiduReason;
        const char* aizhanReason;
    } cases[] = {
        {Fault::Captcha, "百度返回安全验证页面（HTTP 200）", "爱站返回安全验证页面（HTTP 200）"},
        {Fault::CaptchaRedirect, "百度跳转到安全验证页面", "爱站跳转到安全验证页面"},
        {Fault::Forbidden, "百度拒绝了请求（HTTP 403）", "爱站拒绝了请求（HTTP 403）"},
        {Fault::TooManyRequests, "百度限制了请求频率（HTTP 429），120 秒后可再试",
         "爱站限制了请求频率（HTTP 429），120 秒后可再试"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(demo::FaultName(c.fault).toStdString());
        server.setFault(c.fault);
        server.clearRequests();
        long long ms = 0;
        const CliResult detail = run(QStringLiteral("detail"), &ms);
        EXPECT_EQ(detail.exitCode, 3) << detail.err.toStdString();
        const QJsonObject states = DetailStates(detail);
        for (auto it = states.begin(); it != states.end(); ++it)
            EXPECT_EQ(it.value().toObject().value(QStringLiteral("state")).toString(),
                      QStringLiteral("blocked"))
                << it.key().toStdString();
        EXPECT_EQ(states.value(QStringLiteral("baidu_all"))
                      .toObject()
                      .value(QStringLiteral("reason"))
                      .toString(),
                  QString::fromUtf8(c.baiduReason));
        EXPECT_TRUE(QString::fromUtf8(detail.err).contains(QString::fromUtf8(c.baiduReason)))
            << detail.err.toStdString();
        // A refusal is an answer: every page is still asked, once.
        EXPECT_EQ(server.hits(Endpoint::Baidu, "/s?wd=site%3Aa.example"), 1);

        const CliResult weight = run(QStringLiteral("weight"), &ms);
        EXPECT_EQ(weight.exitCode, 3) << weight.err.toStdString();
        EXPECT_EQ(weight.json().object().value(QStringLiteral("state")).toString(),
                  QStringLiteral("blocked"));
        EXPECT_EQ(weight.json().object().value(QStringLiteral("reason")).toString(),
                  QString::fromUtf8(c.aizhanReason));
    }
}

}  // namespace
}  // namespace orvex::test
