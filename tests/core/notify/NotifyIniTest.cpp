// notify.ini: the rules and channels read, and every problem named with its file and
// line, never with a secret in it.

#include <gtest/gtest.h>

#include "core/notify/NotifyIni.h"

namespace orvex {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

TEST(NotifyIni, RulesAndChannelsAsWritten) {
    const NotifyIni ini =
        ParseNotifyIni(U("; comment\n"
                         "[rules]\n"
                         "drop_percent = 35.5\n"
                         "min_count=0\n"
                         "BLOCKED_DAYS = 2\n"
                         "[wecom]\n"
                         "webhook = https://qyapi.weixin.qq.com/cgi-bin/webhook/send?key=K\n"
                         "[dingtalk]\n"
                         "webhook = https://oapi.dingtalk.com/robot/send?access_token=T\n"
                         "secret = \" SEC \"\n"
                         "[smtp]\n"
                         "server = 127.0.0.1\n"
                         "tls = tls\n"
                         "user = u\n"
                         "password = p\n"
                         "from = a@example.org\n"
                         "to = b@example.org, c@example.org,\n"),
                       U("/d/notify.ini"));
    EXPECT_TRUE(ini.problems.isEmpty()) << ini.problems.join(u'\n').toStdString();
    EXPECT_DOUBLE_EQ(ini.rules.dropPercent, 35.5);
    EXPECT_EQ(ini.rules.minCount, 0);
    EXPECT_EQ(ini.rules.blockedDays, 2);
    ASSERT_EQ(ini.channels.size(), 3u);
    EXPECT_EQ(ini.channels[0].kind, ChannelKind::WeCom);
    EXPECT_EQ(ini.channels[1].secret, U(" SEC "));  // quoted: blanks kept
    const NotifyChannel& smtp = ini.channels[2];
    EXPECT_EQ(smtp.port, 465);  // the port of its TLS when none is given
    EXPECT_EQ(smtp.to, (QStringList{U("b@example.org"), U("c@example.org")}));
}

TEST(NotifyIni, DefaultsWithoutRules) {
    const NotifyIni ini = ParseNotifyIni(
        U("[webhook]\nurl = http://127.0.0.1:9/x\n[smtp]\nserver=s\nfrom=a@b\nto=c@d\n"),
        U("n.ini"));
    EXPECT_TRUE(ini.problems.isEmpty());
    EXPECT_DOUBLE_EQ(ini.rules.dropPercent, 20);
    EXPECT_EQ(ini.rules.minCount, 100);
    EXPECT_EQ(ini.rules.blockedDays, 3);
    ASSERT_EQ(ini.channels.size(), 2u);
    EXPECT_EQ(ini.channels[1].port, 587);
    EXPECT_EQ(ini.channels[1].tls, SmtpTls::StartTls);
}

struct ProblemCase {
    const char* name;
    const char* text;
    const char* problemStart;  // the problem's file and line
    std::size_t channels;      // channels still used
};

const ProblemCase kProblems[] = {
    {"a line that is no key and no section", "[rules]\njunk\n", "f.ini:2: ", 0},
    {"a key outside any section", "drop_percent = 5\n", "f.ini:1: ", 0},
    {"an unknown section", "[slack]\nwebhook = https://x.example/\n", "f.ini:1: ", 0},
    {"an unknown key", "[rules]\nfall = 3\n", "f.ini:2: ", 0},
    {"a per cent out of range", "[rules]\ndrop_percent = 0\n", "f.ini:2: ", 0},
    {"a count that is no number", "[rules]\nmin_count = many\n", "f.ini:2: ", 0},
    {"no refusal days", "[rules]\nblocked_days = 0\n", "f.ini:2: ", 0},
    {"an address that is no web address",
     "[wecom]\nwebhook = ftp://secret-token.example/\n[webhook]\nurl=http://a.example/\n",
     "f.ini:2: ", 1},
    {"a robot without its address", "[feishu]\nsecret = s3cret\n", "f.ini:1: ", 0},
    {"a mail without its recipients", "[smtp]\nserver = s\nfrom = a@b\n", "f.ini:1: ", 0},
    {"a user without a password", "[smtp]\nserver=s\nfrom=a@b\nto=c@d\nuser=u\n", "f.ini:1: ", 0},
    {"an unknown TLS", "[smtp]\nserver=s\nfrom=a@b\nto=c@d\ntls=ssl3\n", "f.ini:5: ", 0},
    {"a port out of range", "[smtp]\nserver=s\nfrom=a@b\nto=c@d\nport=70000\n", "f.ini:5: ", 0},
    {"a key of another channel", "[wecom]\nwebhook=https://a.example/\nsecret=s3cret\n",
     "f.ini:3: ", 1},
    {"a section without its bracket", "[rules\n", "f.ini:1: ", 0},
};

class NotifyIniProblem : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(NotifyIniProblem, IsNamedByFileAndLineWithoutItsSecrets) {
    const ProblemCase& c = GetParam();
    const NotifyIni ini = ParseNotifyIni(QString::fromUtf8(c.text), U("f.ini"));
    ASSERT_FALSE(ini.problems.isEmpty());
    EXPECT_TRUE(ini.problems.front().startsWith(QString::fromUtf8(c.problemStart)))
        << ini.problems.front().toStdString();
    EXPECT_EQ(ini.channels.size(), c.channels);
    for (const QString& p : ini.problems) {
        EXPECT_FALSE(p.contains(U("secret-token"))) << p.toStdString();
        EXPECT_FALSE(p.contains(U("s3cret"))) << p.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, NotifyIniProblem, ::testing::ValuesIn(kProblems),
                         [](const auto& info) {
                             std::string n;
                             for (const char* p = info.param.name; *p; ++p)
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

}  // namespace
}  // namespace orvex
