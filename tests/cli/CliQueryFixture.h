#pragma once
// What the query and batch tests of orvex-cli share: loopback engines named in an
// endpoints.ini of a temporary data directory, pages for a domain, and the query
// document those pages must give.

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include "support/CliRunner.h"
#include "support/EngineServers.h"

namespace orvex::test {

class CliQueryFixture : public ::testing::Test {
protected:
    QTemporaryDir home;
    EngineServers servers;

    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        writeFile(QStringLiteral("endpoints.ini"), servers.endpointsIni(servers.endpoints()));
        // These queries ask every service, the gone ones too; a test of the services
        // that are gone removes the file (CliQuery.TheServicesThatAreGoneAreNotAsked).
        writeFile(QStringLiteral("probes.ini"), EveryServiceAskedIni());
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
        return QString::number(tag) + QStringLiteral(",") + QString::number(100 + row);
    }
    // {"text", "number", "state", "reason"}; the number a JSON number or null.
    static QJsonObject SlotObject(const QString& text, const QJsonValue& number,
                                  const QString& state, const QString& reason) {
        return QJsonObject{{QStringLiteral("text"), text},
                           {QStringLiteral("number"), number},
                           {QStringLiteral("state"), state},
                           {QStringLiteral("reason"), reason}};
    }
    // A slot that no probe wrote.
    static QJsonObject PendingSlot() {
        return SlotObject(kPending, QJsonValue(), QStringLiteral("pending"), U("尚未取得数值"));
    }
    // The name people know the service of an endpoint by, as the reasons name it.
    static QString ServiceCalled(Endpoint e) {
        static const std::map<Endpoint, const char*> names = {
            {Endpoint::Baidu, "百度"},          {Endpoint::Google, "谷歌"},
            {Endpoint::Yahoo, "雅虎"},          {Endpoint::Sogou, "搜狗"},
            {Endpoint::Soso, "SOSO"},           {Endpoint::Bing, "必应"},
            {Endpoint::Youdao, "有道"},         {Endpoint::So360, "360搜索"},
            {Endpoint::ChinaRank, "ChinaRank"}, {Endpoint::Alexa, "Alexa"},
            {Endpoint::SogouRank, "搜狗评级"},  {Endpoint::Chinaz, "Chinaz"},
        };
        return U(names.at(e));
    }
    // The service each slot's value comes from.
    static Endpoint ServiceOf(Slot slot) {
        return slot == Slot::PageRank ? Endpoint::Chinaz : ExpectedProbeFor(slot).endpoint;
    }
    // A slot whose value was cut from its page.
    static QJsonObject OkSlot(Slot slot, const QString& text, const QJsonValue& number) {
        return SlotObject(text, number, QStringLiteral("ok"),
                          ServiceCalled(ServiceOf(slot)) + U("返回了数值"));
    }
    // The slot texts the query of domain must show when served by serveDomain, in
    // SiteMetrics order.
    static SiteMetrics ExpectedTexts(int tag) {
        SiteMetrics texts;
        const auto& rows = ExpectedProbes();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            QString v = Value(tag, i).remove(QLatin1Char(','));
            texts[SlotIndex(rows[i].slot)] = v;
        }
        texts[SlotIndex(Slot::PageRank)] = QString::number(tag);
        return texts;
    }
    // The document of a completed query of domain served by serveDomain.
    static QJsonObject Expected(const QString& domain, int tag) {
        QJsonObject slots;
        const SiteMetrics texts = ExpectedTexts(tag);
        for (std::size_t k = 0; k < kSlotCount; ++k) {
            // Every served text starts with its figure.
            QString digits = texts[k];
            digits.truncate(digits.indexOf(u'<') < 0 ? digits.size() : digits.indexOf(u'<'));
            slots.insert(SlotKey(Slot(k)), OkSlot(Slot(k), texts[k], digits.toDouble()));
        }
        return QJsonObject{{QStringLiteral("domain"), domain},
                           {QStringLiteral("complete"), true},
                           {QStringLiteral("slots"), slots}};
    }
    static QJsonObject Slots(const QJsonObject& doc) {
        return doc.value(QStringLiteral("slots")).toObject();
    }
    CliResult cli(QStringList args, const QByteArray& stdinBytes = {}) {
        return RunCli(QStringList{QStringLiteral("--home"), home.path()} + args, stdinBytes);
    }
};

}  // namespace orvex::test
