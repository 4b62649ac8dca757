// The alerts of orvex-cli batch --save and orvex-cli notify test, against loopback
// engines and the loopback stand-ins of the channels: one digest for a fall, the same
// fall never told twice, nothing for a run of failures, a channel that fails reported
// on stderr with exit status 4 and the saves done all the same, no secret printed.

#include <QDate>

#include "CliQueryFixture.h"
#include "core/base/DateText.h"
#include "core/base/FileCodec.h"
#include "core/base/TextCodec.h"
#include "support/RobotServers.h"

namespace orvex::test {
namespace {

class CliNotify : public CliQueryFixture {
protected:
    void SetUp() override {
        CliQueryFixture::SetUp();
        writeFile(QStringLiteral("config.ini"), "[section]\r\nurl=a.example\r\n");
        // Yesterday Baidu had 100,000 pages and backlinks; today's pages give far fewer.
        const QByteArray yesterday = ShortDate(QDate::currentDate().addDays(-1)).toLatin1();
        writeFile(
            QStringLiteral("history.txt"),
            "[a.example]\r\n" + yesterday + "=100000/100000|5/5|X/X|5/5|5/5|5/5|5/5|900|5/5\r\n");
    }
    void notifyIni(const QString& channels) {
        writeFile(QStringLiteral("notify.ini"),
                  (QStringLiteral("[rules]\ndrop_percent = 50\n") + channels).toUtf8());
    }
    CliResult batch() {
        return cli({QStringLiteral("batch"), QStringLiteral("--save"), QStringLiteral("--json")});
    }
    QString history() const {
        QFile f(home.filePath(QStringLiteral("history.txt")));
        return f.open(QIODevice::ReadOnly) ? DecodeGbk(f.readAll()) : QString();
    }

    RobotServers robots;
};

TEST_F(CliNotify, AFallIsToldOnceInOneDigest) {
    serveDomain(QStringLiteral("a.example"), 1);
    notifyIni(QStringLiteral("[webhook]\nurl = ") + robots.webhookUrl() +
              QStringLiteral("\n[wecom]\nwebhook = ") + robots.wecomUrl() + u'\n');
    const CliResult first = batch();
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    std::vector<RobotServers::Received> got = robots.received();
    ASSERT_EQ(got.size(), 2u) << history().toStdString();  // one digest to each channel
    const QJsonObject body = got[0].body;
    EXPECT_TRUE(body[u"text"].toString().contains(QStringLiteral("a.example")))
        << body[u"text"].toString().toStdString();
    const QJsonArray alerts = body[u"alerts"].toArray();
    ASSERT_EQ(alerts.size(), 2);  // Baidu's pages and backlinks, 100,000 -> what the pages give
    const QJsonObject fall = alerts[0].toObject();
    EXPECT_EQ(fall[u"domain"].toString(), QStringLiteral("a.example"));
    EXPECT_EQ(fall[u"engine"].toString(), QStringLiteral("baidu"));
    EXPECT_EQ(fall[u"kind"].toString(), QStringLiteral("indexed"));
    EXPECT_EQ(fall[u"from"].toInt(), 100000);
    const int to = fall[u"to"].toInt();
    EXPECT_LT(to, 50000);
    EXPECT_NEAR(fall[u"percent"].toDouble(), (to - 100000) / 1000.0, 0.05);
    EXPECT_EQ(fall[u"date"].toString(), ShortDate(QDate::currentDate()));
    EXPECT_EQ(got[1].body[u"text"].toObject()[u"content"].toString(), body[u"text"].toString());
    EXPECT_TRUE(QFile::exists(home.filePath(QStringLiteral("notify-state.txt"))));

    // The same day again: the same fall, told already.
    const CliResult second = batch();
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_EQ(robots.received().size(), 2u);
}

TEST_F(CliNotify, ARunOfFailuresSendsNothing) {
    // No page for the domain: every engine fails, nothing is saved or judged.
    notifyIni(QStringLiteral("[webhook]\nurl = ") + robots.webhookUrl() + u'\n');
    const QString before = history();
    const CliResult r = batch();
    EXPECT_EQ(r.exitCode, 3) << r.err.toStdString();
    EXPECT_TRUE(robots.received().empty());
    EXPECT_EQ(history(), before);
}

TEST_F(CliNotify, AFailingChannelIsExitStatusFourAndTheSaveStands) {
    serveDomain(QStringLiteral("a.example"), 1);
    robots.setWebhookStatus(503);
    notifyIni(QStringLiteral("[webhook]\nurl = ") + robots.webhookUrl() +
              QStringLiteral("\n[dingtalk]\nwebhook = ") + robots.dingtalkUrl() +
              QStringLiteral("\nsecret = SECnot-the-secret\n"));
    const CliResult r = batch();
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_TRUE(r.err.contains("webhook")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("dingtalk")) << r.err.toStdString();
    for (const QByteArray& secret :
         {QByteArray(RobotServers::kDingTalkToken), QByteArray("SECnot-the-secret")}) {
        EXPECT_FALSE(r.err.contains(secret)) << r.err.toStdString();
        EXPECT_FALSE(r.out.contains(secret));
    }
    // Today's line is saved whatever became of the alert.
    EXPECT_TRUE(history().contains(ShortDate(QDate::currentDate()) + u'='))
        << history().toStdString();
    ASSERT_EQ(r.json().array().size(), 1);
    // No channel took it: the next run tells it again, and a channel that works takes it.
    robots.setWebhookStatus(200);
    notifyIni(QStringLiteral("[webhook]\nurl = ") + robots.webhookUrl() + u'\n');
    const CliResult again = batch();
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    std::size_t taken = 0;
    for (const auto& m : robots.received())
        taken += m.channel == "webhook" && m.body[u"alerts"].toArray().size() == 2;
    EXPECT_EQ(taken, 2u);  // the refused one was kept, then the one taken
}

TEST_F(CliNotify, NotifyTestSaysWhatEachChannelAnswered) {
    notifyIni(QStringLiteral("[wecom]\nwebhook = ") + robots.wecomUrl() +
              QStringLiteral("\n[feishu]\nwebhook = ") + robots.feishuUrl() +
              QStringLiteral("\nsecret = ") + QString::fromLatin1(RobotServers::kFeishuSecret) +
              QStringLiteral("\n[dingtalk]\nwebhook = ") + robots.dingtalkUrl() +
              QStringLiteral("\nsecret = ") + QString::fromLatin1(RobotServers::kDingTalkSecret) +
              u'\n');
    const CliResult r =
        cli({QStringLiteral("notify"), QStringLiteral("test"), QStringLiteral("--json")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonArray answers = r.json().array();
    ASSERT_EQ(answers.size(), 3);
    QStringList channels;
    for (const QJsonValue& v : answers) {
        const QJsonObject a = v.toObject();
        channels.append(a[u"channel"].toString());
        EXPECT_TRUE(a[u"ok"].toBool()) << a[u"answer"].toString().toStdString();
        EXPECT_FALSE(a[u"answer"].toString().isEmpty());
    }
    EXPECT_EQ(channels, (QStringList{QStringLiteral("wecom"), QStringLiteral("feishu"),
                                     QStringLiteral("dingtalk")}));
    EXPECT_EQ(robots.received().size(), 3u);
    for (const char* secret :
         {RobotServers::kWeComKey, RobotServers::kFeishuSecret, RobotServers::kFeishuHook,
          RobotServers::kDingTalkSecret, RobotServers::kDingTalkToken}) {
        EXPECT_FALSE(r.out.contains(secret)) << secret;
        EXPECT_FALSE(r.err.contains(secret)) << secret;
    }

    // A key that is wrong: that channel fails, exit status 4; a problem of the file is
    // named with its line.
    notifyIni(QStringLiteral("[wecom]\nwebhook = ") + robots.wecomUrl("wrong-key-1234") +
              QStringLiteral("\ncolour = red\n"));
    const CliResult bad = cli({QStringLiteral("notify"), QStringLiteral("test")});
    EXPECT_EQ(bad.exitCode, 4);
    EXPECT_TRUE(bad.out.startsWith("wecom: failed")) << bad.out.toStdString();
    EXPECT_TRUE(bad.err.contains("notify.ini:5:")) << bad.err.toStdString();
    EXPECT_FALSE(bad.err.contains("wrong-key-1234"));
    EXPECT_FALSE(bad.out.contains("wrong-key-1234"));
    EXPECT_EQ(cli({QStringLiteral("notify")}).exitCode, 2);
}

}  // namespace
}  // namespace orvex::test
