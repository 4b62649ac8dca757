// endpoints.ini: defaults, overrides, what is ignored, and files that are no files.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <future>

#include "core/base/Endpoints.h"
#include "core/base/TextCodec.h"

namespace orvex {
namespace {

class EndpointsTest : public ::testing::Test {
protected:
    Endpoints load(const QByteArray& ini) {
        QFile f(m_dir.filePath(QStringLiteral("endpoints.ini")));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ini);
        f.close();
        return Endpoints::Load(m_dir.path());
    }
    QTemporaryDir m_dir;
};

TEST_F(EndpointsTest, DefaultsWithoutAFile) {
    const Endpoints e = Endpoints::Load(m_dir.path());
    const Endpoints d = Endpoints::Defaults();
    EXPECT_EQ(e.hosts, d.hosts);
    EXPECT_EQ(e.homepage, d.homepage);
    EXPECT_EQ(e.timeoutMs, 20000);
    for (std::size_t i = 0; i < kEndpointCount; ++i) EXPECT_FALSE(d.hosts[i].isEmpty()) << i;
    EXPECT_EQ(d.host(Endpoint::Baidu), QStringLiteral("www.baidu.com"));
    EXPECT_EQ(d.host(Endpoint::So360), QStringLiteral("www.so.com"));
    EXPECT_TRUE(d.homepage.startsWith(QLatin1String("http")));
}

TEST_F(EndpointsTest, KeysNameEveryEndpoint) {
    const char* keys[kEndpointCount] = {"baidu",  "google",    "yahoo",  "sogou",     "soso",
                                        "bing",   "youdao",    "so360",  "chinarank", "alexa",
                                        "chinaz", "sogourank", "aizhan", "update"};
    for (std::size_t i = 0; i < kEndpointCount; ++i)
        EXPECT_STREQ(EndpointKey(Endpoint(i)), keys[i]);
}

TEST_F(EndpointsTest, EveryHostCanBeSet) {
    QByteArray ini = "[hosts]\n";
    for (std::size_t i = 0; i < kEndpointCount; ++i)
        ini += QByteArray(EndpointKey(Endpoint(i))) +
               "=127.0.0.1:" + QByteArray::number(9000 + int(i)) + "\n";
    const Endpoints e = load(ini);
    for (std::size_t i = 0; i < kEndpointCount; ++i)
        EXPECT_EQ(e.hosts[i], QStringLiteral("127.0.0.1:%1").arg(9000 + int(i)));
    EXPECT_EQ(e.url(Endpoint::Baidu, QStringLiteral("/s?wd=site%3A")),
              QStringLiteral("http://127.0.0.1:9000/s?wd=site%3A"));
}

// A host written as an address: "http://" (any case) and a "/" at the end are taken
// off, since every request is http:// + the host; "https://" cannot be asked that way
// and is refused with a message naming the key, the host keeping its default.
TEST_F(EndpointsTest, AHostWrittenWithItsSchemeIsTakenOrRefused) {
    struct Case {
        const char* value;
        const char* host;  // nullptr: the default
        bool refused;
    };
    const Case cases[] = {
        {"http://127.0.0.1:9000", "127.0.0.1:9000", false},
        {"HTTP://engine.example/", "engine.example", false},
        {"http://engine.example:8080//", "engine.example:8080", false},
        {"engine.example", "engine.example", false},
        {"https://engine.example", nullptr, true},
        {"HTTPS://engine.example:8443/", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        QFile f(m_dir.filePath(QStringLiteral("endpoints.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("[hosts]\nbaidu = ") + c.value + "\n");
        f.close();
        std::optional<FileError> problem;
        const Endpoints e = Endpoints::Load(m_dir.path(), &problem);
        EXPECT_EQ(e.host(Endpoint::Baidu), c.host ? QString::fromLatin1(c.host)
                                                  : Endpoints::Defaults().host(Endpoint::Baidu));
        EXPECT_EQ(problem.has_value(), c.refused);
        if (problem) {
            EXPECT_TRUE(problem->message().contains(QStringLiteral("[hosts] baidu = ") +
                                                    QString::fromLatin1(c.value)))
                << problem->message().toStdString();
            EXPECT_TRUE(problem->message().contains(QStringLiteral("without \"https://\"")))
                << problem->message().toStdString();
        }
    }
}

TEST_F(EndpointsTest, ProfileRulesApply) {
    const Endpoints e = load(
        "; comment\r\n"
        "# another\r\n"
        "  [ HOSTS ]  \r\n"
        "\r\n"
        "  baidu   =   127.0.0.1:1234   \r\n"
        ";google=commented.example\r\n"
        "unknown=ignored.example\r\n"
        "bing=\r\n"
        "[links]\r\n"
        "homepage = https://home.example/orvex/\r\n"
        "[fetch]\r\n"
        "timeout_ms = 1500\r\n");
    const Endpoints d = Endpoints::Defaults();
    EXPECT_EQ(e.host(Endpoint::Baidu), QStringLiteral("127.0.0.1:1234"));
    EXPECT_EQ(e.host(Endpoint::Google), d.host(Endpoint::Google));
    EXPECT_EQ(e.host(Endpoint::Bing), d.host(Endpoint::Bing));  // an empty host means the default
    EXPECT_EQ(e.homepage, QStringLiteral("https://home.example/orvex/"));
    EXPECT_EQ(e.timeoutMs, 1500);
}

TEST_F(EndpointsTest, UnusableValuesKeepTheDefaults) {
    const Endpoints d = Endpoints::Defaults();
    for (const QByteArray& timeout :
         {QByteArray("abc"), QByteArray("0"), QByteArray("-5"), QByteArray("")}) {
        EXPECT_EQ(load("[fetch]\ntimeout_ms=" + timeout + "\n").timeoutMs, 20000)
            << timeout.constData();
    }
    // The home page is opened in the browser: only a web address is taken.
    EXPECT_EQ(load("[links]\nhomepage=file:///etc/passwd\n").homepage, d.homepage);
    EXPECT_EQ(load("[links]\nhomepage=javascript:alert(1)\n").homepage, d.homepage);
    // Keys in the wrong section do nothing.
    EXPECT_EQ(load("[links]\nbaidu=x.example\n").host(Endpoint::Baidu), d.host(Endpoint::Baidu));
}

TEST_F(EndpointsTest, QueryDeadlineAndUserAgent) {
    const Endpoints d = Endpoints::Defaults();
    EXPECT_EQ(d.queryDeadlineMs, 60000);
    EXPECT_EQ(d.userAgent, QString());  // the fetcher's own
    const Endpoints e = load(
        "[fetch]\r\nquery_deadline_ms = 5000\r\nuser_agent =  Mozilla/5.0 (X11; Linux x86_64) "
        "Test/1  \r\n");
    EXPECT_EQ(e.queryDeadlineMs, 5000);
    EXPECT_EQ(e.userAgent, QStringLiteral("Mozilla/5.0 (X11; Linux x86_64) Test/1"));
    for (const QByteArray& value :
         {QByteArray("abc"), QByteArray("0"), QByteArray("-1"), QByteArray("")})
        EXPECT_EQ(load("[fetch]\nquery_deadline_ms=" + value + "\n").queryDeadlineMs, 60000)
            << value.constData();
}

TEST_F(EndpointsTest, GarbageFileGivesDefaults) {
    QByteArray junk(4096, '\0');
    for (int i = 0; i < junk.size(); ++i) junk[i] = char((i * 131) ^ (i >> 3));
    const Endpoints e = load(junk);
    EXPECT_EQ(e.hosts, Endpoints::Defaults().hosts);
}

// endpoints.ini is written by people: UTF-8 or GBK alike.
TEST_F(EndpointsTest, Utf8OrGbk) {
    const QString host = QString::fromUtf8("百度.example");
    EXPECT_EQ(load("[hosts]\nbaidu=" + host.toUtf8() + "\n").host(Endpoint::Baidu), host);
    EXPECT_EQ(load("[hosts]\nbaidu=" + EncodeGbk(host) + "\n").host(Endpoint::Baidu), host);
}

// A FIFO, a device or a directory named endpoints.ini: the defaults at once (a FIFO used
// to hang every command in open()), and the caller learns which file and why. The
// bound only catches a hang; opening the FIFO's other end would release it.
TEST_F(EndpointsTest, NoRegularFileGivesTheDefaultsAtOnceAndSaysWhy) {
    const QString path = EndpointsPath(m_dir.path());
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "fifo" : "directory");
        QFile::remove(path);
        QDir(m_dir.path()).rmdir(QStringLiteral("endpoints.ini"));
        if (fifo)
            ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("endpoints.ini")));
        auto loaded = std::async(std::launch::async, [&] {
            std::optional<FileError> problem;
            const Endpoints e = Endpoints::Load(m_dir.path(), &problem);
            return std::make_pair(e, problem);
        });
        if (loaded.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << "hangs";
            const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
        }
        const auto [e, problem] = loaded.get();
        EXPECT_EQ(e.hosts, Endpoints::Defaults().hosts);
        ASSERT_TRUE(problem);
        EXPECT_EQ(problem->message(),
                  QStringLiteral("cannot read %1: %2")
                      .arg(path, fifo ? QStringLiteral("is a FIFO (named pipe), not a regular file")
                                      : QStringLiteral("Is a directory")));
    }
    // A missing file is no problem.
    QDir(m_dir.path()).rmdir(QStringLiteral("endpoints.ini"));
    std::optional<FileError> problem;
    Endpoints::Load(m_dir.path(), &problem);
    EXPECT_FALSE(problem);
}

}  // namespace
}  // namespace orvex

namespace orvex {
namespace {

struct PaceText {
    const char* text;
    std::optional<PaceRule> rule;
};

TEST(PaceRuleText, ReadsBurstAndIntervalOrOffAndRefusesTheRest) {
    const PaceText cases[] = {
        {"4/3s", PaceRule{false, 4, 3000}},
        {" 4 / 3 s ", PaceRule{false, 4, 3000}},
        {"1/500ms", PaceRule{false, 1, 500}},
        {"2/1.5s", PaceRule{false, 2, 1500}},
        {"10/1min", PaceRule{false, 10, 60000}},
        {"off", PaceRule{true, 0, 0}},
        {"OFF", PaceRule{true, 0, 0}},
        {"", std::nullopt},
        {"4", std::nullopt},
        {"4/3", std::nullopt},  // no unit
        {"0/3s", std::nullopt},
        {"4/0s", std::nullopt},
        {"-1/3s", std::nullopt},
        {"4/-3s", std::nullopt},
        {"fast", std::nullopt},
        {"100/1h", PaceRule{false, 100, 3600000}},
        {"4/3d", std::nullopt},
        {"4/25h", std::nullopt},
        {"4/2days", std::nullopt},
    };
    for (const PaceText& c : cases)
        EXPECT_EQ(ParsePaceRule(QString::fromUtf8(c.text)), c.rule) << c.text;
    for (const char* text : {"4/3s", "1/500ms", "off", "3/1500ms"})
        EXPECT_EQ(PaceRuleText(*ParsePaceRule(QString::fromLatin1(text))),
                  QString::fromLatin1(text))
            << text;
}

TEST(ProxyValue, SchemesWithAHostOrNone) {
    for (const char* good :
         {"none", "http://127.0.0.1:3128", "http://user:pa%40ss@proxy.example:8080",
          "socks5h://127.0.0.1:1080", "socks5://u:p@h:1", "https://p.example", "socks4a://h:1"})
        EXPECT_TRUE(IsProxyValue(QString::fromLatin1(good))) << good;
    for (const char* bad : {"", "127.0.0.1:3128", "ftp://h:1", "http://", "http://:80",
                            "http://user:pass@", "http://h :1", "http://h\t:1", "socks5h://"})
        EXPECT_FALSE(IsProxyValue(QString::fromLatin1(bad))) << bad;
}

class EndpointsPace : public ::testing::Test {
protected:
    Endpoints load(const QByteArray& ini) {
        QFile f(m_dir.filePath(QStringLiteral("endpoints.ini")));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ini);
        f.close();
        return Endpoints::Load(m_dir.path());
    }
    QTemporaryDir m_dir;
};

TEST_F(EndpointsPace, PerHostRulesOverTheDefaultAndUnreadableLinesSaySo) {
    const Endpoints none = load("");
    EXPECT_EQ(none.paceOf(Endpoint::Baidu), (PaceRule{false, 4, 3000}));
    EXPECT_FALSE(none.proxyOf(Endpoint::Baidu));
    EXPECT_TRUE(none.settingProblems.isEmpty());

    const Endpoints e = load(
        "[pace]\r\ndefault = 2/5s\r\nbaidu = 4/3s\r\ngoogle = off\r\nbing = fast\r\n"
        "[proxy]\r\ndefault = socks5h://127.0.0.1:1080\r\ngoogle = none\r\n"
        "baidu = http://u:p@127.0.0.1:3128\r\nyahoo = 127.0.0.1:1\r\n");
    EXPECT_EQ(e.paceOf(Endpoint::Baidu), (PaceRule{false, 4, 3000}));
    EXPECT_TRUE(e.paceOf(Endpoint::Google).off);
    EXPECT_EQ(e.paceOf(Endpoint::Bing), (PaceRule{false, 2, 5000}));  // unreadable: the default
    EXPECT_EQ(e.paceOf(Endpoint::Sogou), (PaceRule{false, 2, 5000}));
    EXPECT_EQ(e.proxyOf(Endpoint::Baidu),
              std::optional<QString>(QStringLiteral("http://u:p@127.0.0.1:3128")));
    EXPECT_EQ(e.proxyOf(Endpoint::Google), std::optional<QString>(QString()));  // none
    EXPECT_EQ(e.proxyOf(Endpoint::Yahoo),
              std::optional<QString>(QStringLiteral("socks5h://127.0.0.1:1080")));
    EXPECT_EQ(e.settingProblems, (QStringList{QStringLiteral("[proxy] yahoo = 127.0.0.1:1"),
                                              QStringLiteral("[pace] bing = fast")}));
}

}  // namespace
}  // namespace orvex
