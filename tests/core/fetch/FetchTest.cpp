// The page fetcher against a loopback server: what comes back for the answers a real
// engine (or a broken network) gives.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include "core/base/TextCodec.h"
#include "core/fetch/Fetch.h"
#include "core/fetch/ProbeState.h"
#include "support/LoopbackServer.h"

namespace orvex {
namespace {

using test::LoopbackServer;

const QString kChinese = QStringLiteral("找到相关网页约1,234篇");

// Runs f on a thread of its own. A thread keeps its connections open; the loopback
// server's stop waits for an idle kept-alive connection, so fetching from a thread that
// ends closes them and keeps every test quick.
template <typename F>
auto Off(F f) {
    decltype(f()) result{};
    std::thread t([&] { result = f(); });
    t.join();
    return result;
}
QString Utf8(const QString& url) {
    return Off([&] { return FetchUtf8(url); });
}
QString Gb2312(const QString& url) {
    return Off([&] { return FetchGb2312(url); });
}
FetchResult Get(const QString& url) {
    return Off([&] { return MakeCurlPageSource()->get(url); });
}
FetchResult Page(const QString& url, const FetchOptions& options = {}) {
    return Off([&] { return FetchPage(url, options); });
}

class FetchTest : public ::testing::Test {
protected:
    void TearDown() override {
        m_release = true;
        SetFetchTimeoutMs(0);
    }
    // A handler that keeps the client waiting until the test ends (at most a few seconds).
    LoopbackServer::Handler Hanging() {
        return [this](const httplib::Request&, httplib::Response& res) {
            for (int i = 0; i < 300 && !m_release; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            res.set_content("late", "text/html");
        };
    }
    static LoopbackServer::Handler RedirectTo(const std::string& location) {
        return [location](const httplib::Request&, httplib::Response& res) {
            res.status = 302;
            res.set_header("Location", location);
        };
    }

    LoopbackServer m_server;
    std::atomic<bool> m_release{false};
};

TEST_F(FetchTest, DecodesTheBodyInTheFetchersCharacterSet) {
    m_server.page("/gbk", EncodeGbk(kChinese));
    m_server.page("/utf8", kChinese.toUtf8());
    EXPECT_EQ(Gb2312(m_server.url(QStringLiteral("/gbk"))), kChinese);
    EXPECT_EQ(Utf8(m_server.url(QStringLiteral("/utf8"))), kChinese);
    // The other way round the text is mis-decoded, not refused.
    const QString wrong = Gb2312(m_server.url(QStringLiteral("/utf8")));
    EXPECT_FALSE(wrong.isEmpty());
    EXPECT_NE(wrong, kChinese);
}

TEST_F(FetchTest, GbkOnlyCharactersOfAGb2312PageSurvive) {
    // 镕 is in GBK but not in GB2312; engines that say gb2312 print it anyway.
    const QString text = QStringLiteral("朱镕基");
    m_server.page("/p", EncodeGbk(text));
    EXPECT_EQ(Gb2312(m_server.url(QStringLiteral("/p"))), text);
}

TEST_F(FetchTest, ErrorPageBodyIsReturned) {
    m_server.page("/missing", QByteArrayLiteral("<h1>Not Found</h1>"), 404);
    m_server.page("/broken", QByteArrayLiteral("oops"), 500);
    EXPECT_EQ(Utf8(m_server.url(QStringLiteral("/missing"))), QStringLiteral("<h1>Not Found</h1>"));
    EXPECT_EQ(Gb2312(m_server.url(QStringLiteral("/broken"))), QStringLiteral("oops"));
}

TEST_F(FetchTest, FailuresGiveTheEmptyText) {
    const QString dead = QStringLiteral("http://127.0.0.1:%1/").arg(test::UnusedLoopbackPort());
    EXPECT_EQ(Utf8(dead), QString());
    EXPECT_EQ(Gb2312(dead), QString());
    EXPECT_EQ(Utf8(QString()), QString());
    EXPECT_EQ(Utf8(QStringLiteral("not a url")), QString());
    EXPECT_FALSE(Get(dead).ok);
}

TEST_F(FetchTest, OnlyHttpAndHttpsAreFetched) {
    EXPECT_FALSE(Get(QStringLiteral("file:///etc/hostname")).ok);
    // A server must not be able to send us to a local file either.
    m_server.handle("/to-file", RedirectTo("file:///etc/hostname"));
    EXPECT_FALSE(Get(m_server.url(QStringLiteral("/to-file"))).ok);
}

TEST_F(FetchTest, EmptyBodyIsASuccessWithNoText) {
    m_server.page("/empty", QByteArray());
    const FetchResult r = Get(m_server.url(QStringLiteral("/empty")));
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.body.isEmpty());
    EXPECT_EQ(Utf8(m_server.url(QStringLiteral("/empty"))), QString());
}

TEST_F(FetchTest, TimeLimitEndsAHangingFetch) {
    SetFetchTimeoutMs(150);
    m_server.handle("/slow", Hanging());
    EXPECT_FALSE(Get(m_server.url(QStringLiteral("/slow"))).ok);
    EXPECT_EQ(Utf8(m_server.url(QStringLiteral("/slow"))), QString());
}

TEST_F(FetchTest, TimeoutSetting) {
    SetFetchTimeoutMs(1234);
    EXPECT_EQ(FetchTimeoutMs(), 1234);
    SetFetchTimeoutMs(0);
    EXPECT_EQ(FetchTimeoutMs(), 20000);
    SetFetchTimeoutMs(-5);
    EXPECT_EQ(FetchTimeoutMs(), 20000);
}

TEST_F(FetchTest, RedirectsAreFollowedUpToFive) {
    // /hop/N redirects to /hop/N-1; /hop/0 is the page.
    for (int n = 1; n <= 6; ++n)
        m_server.handle(
            "/hop/" + std::to_string(n),
            RedirectTo(m_server.url(QStringLiteral("/hop/%1").arg(n - 1)).toStdString()));
    m_server.page("/hop/0", QByteArrayLiteral("arrived"));
    EXPECT_EQ(Utf8(m_server.url(QStringLiteral("/hop/1"))), QStringLiteral("arrived"));
    EXPECT_EQ(Utf8(m_server.url(QStringLiteral("/hop/5"))), QStringLiteral("arrived"));
    EXPECT_EQ(Utf8(m_server.url(QStringLiteral("/hop/6"))), QString());

    m_server.handle("/loop", RedirectTo("/loop"));
    EXPECT_EQ(Utf8(m_server.url(QStringLiteral("/loop"))), QString());
    EXPECT_LE(m_server.hits("/loop"), 6);
}

TEST_F(FetchTest, BodyOver32MiBIsAFailure) {
    constexpr std::size_t kLimit = 32u * 1024 * 1024;
    // Not text, so that the test server does not spend seconds compressing them.
    m_server.page("/at-limit", QByteArray(qsizetype(kLimit), 'a'), 200, "application/octet-stream");
    m_server.page("/over-limit", QByteArray(qsizetype(kLimit) + 1, 'a'), 200,
                  "application/octet-stream");
    // Without a length announced, the cut has to happen while the body streams in.
    m_server.handle("/over-chunked", [](const httplib::Request&, httplib::Response& res) {
        auto sent = std::make_shared<std::size_t>(0);
        res.set_chunked_content_provider("application/octet-stream",
                                         [sent](size_t, httplib::DataSink& sink) {
                                             static const std::string block(1 << 20, 'b');
                                             if (*sent > kLimit + block.size()) {
                                                 sink.done();
                                                 return true;
                                             }
                                             *sent += block.size();
                                             return sink.write(block.data(), block.size());
                                         });
    });
    const FetchResult atLimit = Get(m_server.url(QStringLiteral("/at-limit")));
    EXPECT_TRUE(atLimit.ok);
    EXPECT_EQ(std::size_t(atLimit.body.size()), kLimit);
    EXPECT_FALSE(Get(m_server.url(QStringLiteral("/over-limit"))).ok);
    const FetchResult chunked = Get(m_server.url(QStringLiteral("/over-chunked")));
    EXPECT_FALSE(chunked.ok);
    EXPECT_TRUE(chunked.body.isEmpty());
}

TEST_F(FetchTest, InvalidBytesBecomeReplacementCharacters) {
    m_server.page("/bad", QByteArray("a\xff\xfe"
                                     "b\x81",
                                     5));
    const QString utf8 = Utf8(m_server.url(QStringLiteral("/bad")));
    EXPECT_TRUE(utf8.startsWith(QLatin1Char('a')));
    EXPECT_TRUE(utf8.contains(QChar(0xFFFD)));
    EXPECT_TRUE(utf8.contains(QLatin1Char('b')));
    // A GBK lead byte cut off by the end of the body is not lost silently.
    const QString gbk = Gb2312(m_server.url(QStringLiteral("/bad")));
    EXPECT_TRUE(gbk.endsWith(QChar(0xFFFD)));
}

TEST_F(FetchTest, OneThreadKeepsItsConnection) {
    std::vector<int> ports;
    std::mutex mutex;
    m_server.fallback([&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        ports.push_back(req.remote_port);
        res.set_content("ok", "text/html");
    });
    const QStringList texts = Off([&] {
        QStringList t;
        for (int i = 0; i < 3; ++i) t << FetchUtf8(m_server.url(QStringLiteral("/k%1").arg(i)));
        return t;
    });
    EXPECT_EQ(texts,
              QStringList({QStringLiteral("ok"), QStringLiteral("ok"), QStringLiteral("ok")}));
    std::lock_guard lock(mutex);
    ASSERT_EQ(ports.size(), 3u);
    EXPECT_EQ(ports[0], ports[1]);
    EXPECT_EQ(ports[1], ports[2]);
}

TEST_F(FetchTest, ThreadsFetchAtTheSameTime) {
    constexpr int kThreads = 6, kEach = 15;
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kEach; ++i)
            m_server.page("/t" + std::to_string(t) + "/" + std::to_string(i),
                          EncodeGbk(QStringLiteral("页面%1-%2").arg(t).arg(i)));
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                const QString text =
                    FetchGb2312(m_server.url(QStringLiteral("/t%1/%2").arg(t).arg(i)));
                if (text != QStringLiteral("页面%1-%2").arg(t).arg(i)) ++wrong;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(FetchTest, PageSourceSeamReplacesTheNetwork) {
    struct Fixed : PageSource {
        std::atomic<int> calls{0};
        FetchResult get(const QString& url) override {
            ++calls;
            if (url == QLatin1String("http://fail/")) return {};
            FetchResult r;
            r.ok = true;
            r.body = EncodeGbk(QStringLiteral("中文"));
            return r;
        }
    };
    auto fixed = std::make_shared<Fixed>();
    SetPageSource(fixed);
    EXPECT_EQ(Gb2312(QStringLiteral("http://any/")), QStringLiteral("中文"));
    EXPECT_EQ(Gb2312(QStringLiteral("http://fail/")), QString());
    SetPageSource(nullptr);
    EXPECT_EQ(fixed->calls.load(), 2);
    m_server.page("/real", QByteArrayLiteral("real"));
    EXPECT_EQ(Utf8(m_server.url(QStringLiteral("/real"))), QStringLiteral("real"));
}

// What FetchPage reports beside the body, for the answers and failures the probes
// tell apart.
TEST_F(FetchTest, ReportsStatusAddressBytesAndHeaderCharset) {
    m_server.page("/gbk", EncodeGbk(kChinese), 200, "text/html; charset=GBK");
    m_server.page("/quoted", QByteArrayLiteral("x"), 200, "text/html; charset=\"utf-8\"");
    m_server.page("/plain", QByteArrayLiteral("abc"), 404, "text/plain");
    m_server.handle("/moved", RedirectTo(m_server.url(QStringLiteral("/gbk")).toStdString()));

    const FetchResult gbk = Page(m_server.url(QStringLiteral("/gbk")));
    EXPECT_TRUE(gbk.ok);
    EXPECT_EQ(gbk.error, FetchError::None);
    EXPECT_EQ(gbk.httpStatus, 200);
    EXPECT_EQ(gbk.bytes, EncodeGbk(kChinese).size());
    EXPECT_EQ(gbk.headerCharset, QStringLiteral("GBK"));
    EXPECT_EQ(gbk.finalUrl, m_server.url(QStringLiteral("/gbk")));
    EXPECT_EQ(gbk.redirects, 0);
    EXPECT_EQ(Page(m_server.url(QStringLiteral("/quoted"))).headerCharset, QStringLiteral("utf-8"));

    const FetchResult missing = Page(m_server.url(QStringLiteral("/plain")));
    EXPECT_TRUE(missing.ok);  // an error page is a page
    EXPECT_EQ(missing.httpStatus, 404);
    EXPECT_EQ(missing.body, QByteArrayLiteral("abc"));
    EXPECT_EQ(missing.headerCharset, QString());

    const FetchResult moved = Page(m_server.url(QStringLiteral("/moved")));
    EXPECT_EQ(moved.httpStatus, 200);
    EXPECT_EQ(moved.redirects, 1);
    EXPECT_EQ(moved.finalUrl, m_server.url(QStringLiteral("/gbk")));
}

TEST_F(FetchTest, NamesEachFailure) {
    SetFetchTimeoutMs(3000);
    m_server.handle("/slow", Hanging());
    m_server.handle("/loop", RedirectTo("/loop"));
    m_server.handle("/to-file", RedirectTo("file:///etc/hostname"));
    m_server.page("/big", QByteArray(qsizetype(32) * 1024 * 1024 + 1, 'a'), 200,
                  "application/octet-stream");
    m_server.handle("/busy", [](const httplib::Request&, httplib::Response& res) {
        res.status = 429;
        res.set_header("Retry-After", "120");
        res.set_content("slow down", "text/plain");
    });
    const QString dead = QStringLiteral("http://127.0.0.1:%1/").arg(test::UnusedLoopbackPort());
    struct Case {
        QString url;
        FetchError error;
    };
    const Case cases[] = {
        {dead, FetchError::ConnectFailed},
        {m_server.url(QStringLiteral("/loop")), FetchError::TooManyRedirects},
        {m_server.url(QStringLiteral("/to-file")), FetchError::UnsafeUrl},
        {m_server.url(QStringLiteral("/big")), FetchError::TooBig},
        {QStringLiteral("file:///etc/hostname"), FetchError::UnsafeUrl},
        {QStringLiteral("http://a.example/\r\nX: 1"), FetchError::UnsafeUrl},
        {QString(), FetchError::UnsafeUrl},
        {m_server.url(QStringLiteral("/busy")), FetchError::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.left(60).toStdString());
        const FetchResult r = Page(c.url);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.ok, c.error == FetchError::None);
        if (!r.ok) EXPECT_TRUE(r.body.isEmpty());
    }
    const FetchResult busy = Page(m_server.url(QStringLiteral("/busy")));
    EXPECT_EQ(busy.httpStatus, 429);
    EXPECT_EQ(busy.retryAfter, QStringLiteral("120"));
    // A time limit, here one fetch's own, shorter than the process's.
    FetchOptions shortLimit;
    shortLimit.timeoutMs = 200;
    EXPECT_EQ(Page(m_server.url(QStringLiteral("/slow")), shortLimit).error, FetchError::Timeout);
}

// What a loopback server sees of our requests: a browser's headers, and the cookies
// of a session sent back for the rest of the run, never outside it.
class RequestHeadersTest : public FetchTest {
protected:
    void SetUp() override {
        m_server.fallback([this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(m_mutex);
            m_seen.push_back({req.path, req.get_header_value("User-Agent"),
                              req.get_header_value("Accept-Language"),
                              req.get_header_value("Cookie")});
            if (req.path == "/set") {
                res.set_header("Set-Cookie", "BAIDUID=7F3A; Path=/");
                res.set_header("Set-Cookie", "H_PS=1; Path=/s");
            }
            res.set_content("ok", "text/html");
        });
    }
    void TearDown() override {
        SetFetchUserAgent(QString());
        FetchTest::TearDown();
    }
    struct Seen {
        std::string path, userAgent, acceptLanguage, cookie;
    };
    Seen last() {
        std::lock_guard lock(m_mutex);
        return m_seen.empty() ? Seen{} : m_seen.back();
    }
    std::mutex m_mutex;
    std::vector<Seen> m_seen;
};

TEST_F(RequestHeadersTest, LookLikeADesktopBrowser) {
    Page(m_server.url(QStringLiteral("/a")));
    const Seen seen = last();
    EXPECT_EQ(seen.acceptLanguage, "zh-CN,zh;q=0.9");
    EXPECT_EQ(QString::fromStdString(seen.userAgent), DefaultUserAgent());
    EXPECT_TRUE(seen.userAgent.rfind("Mozilla/5.0 (", 0) == 0) << seen.userAgent;
    EXPECT_NE(seen.userAgent.find("Chrome/"), std::string::npos);
    EXPECT_EQ(seen.userAgent.find("curl"), std::string::npos);

    SetFetchUserAgent(QStringLiteral("  OrvexTest/1.0 (X11; Linux)  "));
    Page(m_server.url(QStringLiteral("/b")));
    EXPECT_EQ(last().userAgent, "OrvexTest/1.0 (X11; Linux)");
    // A value that would add header lines is not used.
    SetFetchUserAgent(QStringLiteral("Evil/1\r\nX-Injected: 1"));
    Page(m_server.url(QStringLiteral("/c")));
    EXPECT_EQ(QString::fromStdString(last().userAgent), DefaultUserAgent());
    SetFetchUserAgent(QString());
    EXPECT_EQ(FetchUserAgent(), DefaultUserAgent());
}

TEST_F(RequestHeadersTest, CookiesLastForTheSessionOnly) {
    FetchOptions run;
    run.session = std::make_shared<FetchSession>();
    Page(m_server.url(QStringLiteral("/set")), run);
    // The same session on another thread (the other thread of a query) sends them back,
    // each cookie only where its path says.
    Page(m_server.url(QStringLiteral("/s?wd=x")), run);
    EXPECT_EQ(last().cookie, "H_PS=1; BAIDUID=7F3A");
    Page(m_server.url(QStringLiteral("/other")), run);
    EXPECT_EQ(last().cookie, "BAIDUID=7F3A");

    // No session, or another session: no cookies, on a fresh thread and on this one.
    Page(m_server.url(QStringLiteral("/s?wd=y")));
    EXPECT_EQ(last().cookie, "");
    FetchOptions other;
    other.session = std::make_shared<FetchSession>();
    Page(m_server.url(QStringLiteral("/s?wd=z")), other);
    EXPECT_EQ(last().cookie, "");
    const std::vector<std::string> cookies = Off([&] {
        std::vector<std::string> got;
        FetchPage(m_server.url(QStringLiteral("/s?wd=1")), run);
        got.push_back(last().cookie);
        FetchPage(m_server.url(QStringLiteral("/s?wd=2")));
        got.push_back(last().cookie);
        FetchPage(m_server.url(QStringLiteral("/s?wd=3")), other);
        got.push_back(last().cookie);
        FetchPage(m_server.url(QStringLiteral("/s?wd=4")), run);
        got.push_back(last().cookie);
        return got;
    });
    // One thread, sessions taking turns: each sees only its own cookies.
    EXPECT_EQ(cookies,
              (std::vector<std::string>{"H_PS=1; BAIDUID=7F3A", "", "", "H_PS=1; BAIDUID=7F3A"}));
    // The session goes when its last holder lets go; nothing was written anywhere.
    run.session.reset();
}

struct DecodeCase {
    const char* name;
    QByteArray bytes;
    const char* charset;
    std::optional<QString> text;
};

class BytesToTextTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(BytesToTextTest, Decodes) {
    const DecodeCase& c = GetParam();
    EXPECT_EQ(BytesToText(c.bytes, QString::fromLatin1(c.charset)), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BytesToTextTest,
    ::testing::Values(
        DecodeCase{"utf8", QByteArray("\xe4\xb8\xad"), "UTF-8", QStringLiteral("中")},
        DecodeCase{"utf8_any_case", QByteArray("\xe4\xb8\xad"), "utf-8", QStringLiteral("中")},
        DecodeCase{"utf8_bom_dropped",
                   QByteArray("\xef\xbb\xbf"
                              "ab"),
                   "UTF-8", QStringLiteral("ab")},
        DecodeCase{"utf8_cut_sequence", QByteArray("a\xe4\xb8"), "UTF-8",
                   QStringLiteral("a\uFFFD\uFFFD")},
        DecodeCase{"gb2312", QByteArray("\xd6\xd0"), "gb2312", QStringLiteral("中")},
        DecodeCase{"gb2312_capitals", QByteArray("\xd6\xd0"), "GB2312", QStringLiteral("中")},
        DecodeCase{"gbk_only_character", QByteArray("\xe9\x46"), "gb2312", QStringLiteral("镕")},
        DecodeCase{"gbk_broken_pair",
                   QByteArray("\x81\x0a"
                              "x"),
                   "gb2312", QStringLiteral("\uFFFD\nx")},
        DecodeCase{"empty", QByteArray(), "gb2312", QString()},
        DecodeCase{"nul_kept", QByteArray("a\0b", 3), "UTF-8",
                   QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b"))},
        DecodeCase{"unknown_charset", QByteArray("x"), "big5", std::nullopt},
        DecodeCase{"empty_charset", QByteArray("x"), "", std::nullopt}),
    [](const ::testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

TEST(TextCodecTest, GbkRoundTripAndUnencodableCharacters) {
    const QString text = QStringLiteral("Orvex站长工具箱 镕 2011-2-25");
    EXPECT_EQ(DecodeGbk(EncodeGbk(text)), text);
    EXPECT_EQ(EncodeGbk(QStringLiteral("a\U0001F600b")), QByteArray("a?b"));
    EXPECT_EQ(EncodeGbk(QString()), QByteArray());
}

// What a request line carries: bytes beyond ASCII and the blank as %XX of their UTF-8,
// upper-case, whatever the endpoint; what is ASCII already (a "%" too) as it is.
TEST(RequestUrlTest, EncodesWhatIsNotPrintableAscii) {
    const struct {
        const char* url;
        const char* sent;
    } cases[] = {
        {"http://h/s?wd=site%3Aa.example", "http://h/s?wd=site%3Aa.example"},
        {"http://h/s?wd=site%3A中文.cn", "http://h/s?wd=site%3A%E4%B8%AD%E6%96%87.cn"},
        {"http://h/siteinfo/中文.cn", "http://h/siteinfo/%E4%B8%AD%E6%96%87.cn"},
        {"http://h/q?w=a b", "http://h/q?w=a%20b"},
        {"http://h/q?w=é😀", "http://h/q?w=%C3%A9%F0%9F%98%80"},
        {"http://h/q?w=%e4", "http://h/q?w=%e4"},
        {"http://h/\r\nX: 1",
         "http://h/\r\nX:%201"},  // control characters stay: refused as unsafe, not hidden
        {"http://h/a\x7f", "http://h/a\x7f"},  // DEL too
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RequestUrl(QString::fromUtf8(c.url)), QString::fromUtf8(c.sent)) << c.url;
}

}  // namespace
// An engine that sends its pages to https:// where the certificate does not verify (a
// self-signed one here, from openssl s_server on loopback): the fetch says it was the
// certificate, not that there was no connection.
TEST_F(FetchTest, ARedirectToAnHttpsAddressWithABadCertificateNamesTheCertificate) {
    QTemporaryDir dir;
    const QString key = dir.filePath(QStringLiteral("key.pem"));
    const QString cert = dir.filePath(QStringLiteral("cert.pem"));
    QProcess make;
    make.start(QStringLiteral("openssl"),
               {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                key, QStringLiteral("-out"), cert, QStringLiteral("-days"), QStringLiteral("1"),
                QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")});
    if (!make.waitForStarted()) GTEST_SKIP() << "openssl is not installed";
    ASSERT_TRUE(make.waitForFinished(60000));
    ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().constData();

    const int port = test::FreeLoopbackPort();
    QProcess tls;  // answers every request with its status page, once the handshake is done
    tls.start(QStringLiteral("openssl"),
              {QStringLiteral("s_server"), QStringLiteral("-accept"),
               QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("-cert"), cert,
               QStringLiteral("-key"), key, QStringLiteral("-www"), QStringLiteral("-quiet")});
    ASSERT_TRUE(tls.waitForStarted());
    bool listening = false;
    for (int attempt = 0; attempt < 1200 && !listening && tls.state() == QProcess::Running;
         ++attempt) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(quint16(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        listening = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        if (!listening) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(listening) << tls.readAllStandardError().constData();

    m_server.handle("/moved", RedirectTo("https://127.0.0.1:" + std::to_string(port) + "/page"));
    const FetchResult r = FetchPage(m_server.url(QStringLiteral("/moved")));
    tls.kill();
    tls.waitForFinished();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, FetchError::BadCertificate);
    const QString reason = FailureReason(r, QString::fromUtf8("百度"));
    EXPECT_EQ(reason, QString::fromUtf8(
                          "百度的HTTPS证书无法验证（自签名、已过期或不属于该网站），没有读取页面"));
}

}  // namespace orvex
