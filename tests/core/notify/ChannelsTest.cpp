// Each channel of notify.ini against a local stand-in that checks what the real service
// checks (RobotServers.h), and the mail channel against a real SMTP server with
// STARTTLS and a password (MailServer.h). A channel that fails says why, and no answer
// ever holds a secret.

#include <gtest/gtest.h>

#include <QJsonArray>

#include "core/notify/Alerts.h"
#include "core/notify/Channels.h"
#include "support/MailServer.h"
#include "support/RobotServers.h"

namespace orvex {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

using test::MailServer;
using test::RobotServers;

ChannelMessage TestMessage() {
    ChannelMessage m;
    m.subject = U("Orvex站长工具箱：1 条提醒");
    m.text =
        U("Orvex站长工具箱：1 条提醒（2011-2-25）\na.example：百度收录 从 1000 降到 400（-60.0%）");
    m.webhookBody = WebhookBody(m.text, {});
    return m;
}

NotifyChannel Robot(ChannelKind kind, const QString& url, const char* secret = "") {
    NotifyChannel c;
    c.kind = kind;
    c.url = url;
    c.secret = QString::fromLatin1(secret);
    return c;
}

// Nothing of the channel's secrets in what it answered.
void ExpectNoSecret(const ChannelAnswer& a) {
    for (const char* secret :
         {RobotServers::kWeComKey, RobotServers::kDingTalkToken, RobotServers::kDingTalkSecret,
          RobotServers::kFeishuHook, RobotServers::kFeishuSecret, MailServer::kPassword})
        EXPECT_FALSE(a.answer.contains(QString::fromLatin1(secret))) << a.answer.toStdString();
}

TEST(Channels, EachRobotTakesTheMessageInItsOwnShape) {
    RobotServers robots;
    const ChannelMessage m = TestMessage();
    const std::vector<NotifyChannel> channels = {
        Robot(ChannelKind::WeCom, robots.wecomUrl()),
        Robot(ChannelKind::DingTalk, robots.dingtalkUrl(), RobotServers::kDingTalkSecret),
        Robot(ChannelKind::Feishu, robots.feishuUrl(), RobotServers::kFeishuSecret),
        Robot(ChannelKind::Webhook, robots.webhookUrl()),
    };
    const std::vector<ChannelAnswer> answers = SendToChannels(channels, m);
    ASSERT_EQ(answers.size(), 4u);
    for (const ChannelAnswer& a : answers) {
        EXPECT_TRUE(a.ok) << a.channel.toStdString() << ": " << a.answer.toStdString();
        ExpectNoSecret(a);
    }
    EXPECT_EQ(answers[0].channel, U("wecom"));
    EXPECT_TRUE(answers[0].answer.contains(U("errcode 0"))) << answers[0].answer.toStdString();
    const std::vector<RobotServers::Received> got = robots.received();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].body[u"text"].toObject()[u"content"].toString(), m.text);
    EXPECT_EQ(got[1].body[u"text"].toObject()[u"content"].toString(), m.text);
    EXPECT_EQ(got[2].body[u"content"].toObject()[u"text"].toString(), m.text);
    EXPECT_EQ(got[3].body[u"text"].toString(), m.text);
    EXPECT_TRUE(got[3].body[u"alerts"].isArray());
}

struct Refusal {
    const char* name;
    NotifyChannel channel;
    const char* said;  // part of the answer
};

TEST(Channels, ARobotThatRefusesIsAFailureThatSaysWhy) {
    RobotServers robots;
    robots.setWebhookStatus(500);
    Refusal cases[] = {
        {"wrong key", Robot(ChannelKind::WeCom, robots.wecomUrl("other-key-000")), "93000"},
        {"wrong dingtalk secret",
         Robot(ChannelKind::DingTalk, robots.dingtalkUrl(), "SECwrong-secret"), "310000"},
        {"dingtalk without its secret", Robot(ChannelKind::DingTalk, robots.dingtalkUrl()),
         "310000"},
        {"wrong feishu secret", Robot(ChannelKind::Feishu, robots.feishuUrl(), "wrong-secret"),
         "19021"},
        {"a webhook that answers 500", Robot(ChannelKind::Webhook, robots.webhookUrl()),
         "HTTP 500"},
        {"nothing listening",
         Robot(ChannelKind::WeCom, QStringLiteral("http://127.0.0.1:%1/cgi-bin/webhook/send?key=") +
                                       QString::fromLatin1(RobotServers::kWeComKey)),
         nullptr},
    };
    cases[5].channel.url = cases[5].channel.url.arg(test::UnusedLoopbackPort());
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        const ChannelAnswer a = SendToChannel(c.channel, TestMessage());
        EXPECT_FALSE(a.ok);
        if (c.said) {
            EXPECT_TRUE(a.answer.contains(QString::fromLatin1(c.said))) << a.answer.toStdString();
        }
        EXPECT_FALSE(a.answer.isEmpty());
        ExpectNoSecret(a);
    }
}

TEST(Channels, TheSignaturesAreThoseTheServicesDocument) {
    // 钉钉's own example: timestamp 1577262236757, secret "SEC" + ..., the sign computed
    // over timestamp + "\n" + secret; here against the formula written out.
    const qint64 ms = 1577262236757;
    const QString secret = QStringLiteral("SECexample");
    EXPECT_EQ(DingTalkSign(ms, secret),
              QMessageAuthenticationCode::hash("1577262236757\nSECexample", "SECexample",
                                               QCryptographicHash::Sha256)
                  .toBase64());
    EXPECT_EQ(FeishuSign(1599360473, QStringLiteral("demo")),
              QMessageAuthenticationCode::hash("", "1599360473\ndemo", QCryptographicHash::Sha256)
                  .toBase64());
}

TEST(Channels, AMailGoesThroughStartTlsWithThePassword) {
    MailServer mail;
    if (!mail.ready())
        GTEST_SKIP() << "aiosmtpd or openssl missing: " << mail.trouble().toStdString();
    NotifyChannel c;
    c.kind = ChannelKind::Smtp;
    c.server = QStringLiteral("127.0.0.1");
    c.port = mail.port();
    c.tls = SmtpTls::StartTls;
    c.user = QString::fromLatin1(MailServer::kUser);
    c.password = QString::fromLatin1(MailServer::kPassword);
    c.from = QStringLiteral("robot@example.org");
    c.to = {QStringLiteral("a@example.org"), QStringLiteral("b@example.org")};
    c.caFile = mail.certificatePath();
    const ChannelAnswer a = SendToChannel(c, TestMessage());
    ASSERT_TRUE(a.ok) << a.answer.toStdString();
    ExpectNoSecret(a);
    const std::vector<QJsonObject> mails = mail.mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0][u"from"].toString(), QStringLiteral("robot@example.org"));
    EXPECT_EQ(mails[0][u"to"].toArray().size(), 2);
    QString message = mails[0][u"message"].toString();
    EXPECT_TRUE(message.contains(QStringLiteral("Subject: =?UTF-8?B?") +
                                 QString::fromLatin1(TestMessage().subject.toUtf8().toBase64())))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("Content-Type: text/plain; charset=UTF-8")));
    EXPECT_TRUE(message.remove(QStringLiteral("\r\n"))
                    .contains(QString::fromLatin1(TestMessage().text.toUtf8().toBase64())));

    // The wrong password, a server whose certificate is not trusted, plain text where the
    // server wants STARTTLS: each refused, the password never repeated.
    NotifyChannel wrong = c;
    wrong.password = QStringLiteral("not-the-pass-1234");
    NotifyChannel untrusted = c;
    untrusted.caFile.clear();
    NotifyChannel plain = c;
    plain.tls = SmtpTls::None;
    for (const NotifyChannel& bad : {wrong, untrusted, plain}) {
        const ChannelAnswer r = SendToChannel(bad, TestMessage());
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.answer.contains(QStringLiteral("not-the-pass-1234")))
            << r.answer.toStdString();
        ExpectNoSecret(r);
    }
    EXPECT_EQ(mail.mails().size(), 1u);
}

}  // namespace
}  // namespace orvex
