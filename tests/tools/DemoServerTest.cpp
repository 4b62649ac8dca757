// The demo engine server against the system's own fetcher and probes: every request
// of the system finds its markers, the figures do not change between servers, and
// each fault mode fails the way its name says.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cerrno>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "DemoPages.h"
#include "DemoServer.h"
#include "core/base/Endpoints.h"
#include "core/base/TextCodec.h"
#include "core/fetch/Fetch.h"
#include "core/fetch/ProbeCount.h"
#include "core/probes/DetailQuery.h"
#include "core/probes/PageRank.h"
#include "core/probes/ProbeTable.h"
#include "core/probes/ProbesIni.h"
#include "core/probes/VerificationSignatures.h"
#include "core/update/UpdateCheck.h"
#include "core/weight/WeightQuery.h"
#include "core/workers/CollectingSink.h"
#include "core/workers/QueryEngine.h"
#include "support/EngineServers.h"

using namespace orvex;
using namespace orvex::demo;

namespace {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// The first domain of "probeN.example" whose figures have the property: the tests
// name the case they need instead of depending on what one hash happens to give.
QString DomainWhere(const std::function<bool(const DemoFigures&)>& property) {
    for (int i = 0; i < 5000; ++i) {
        const QString domain = QStringLiteral("probe%1.example").arg(i);
        if (property(FiguresFor(domain))) return domain;
    }
    ADD_FAILURE() << "no domain has the property";
    return QStringLiteral("a.example");
}

int Count(const QString& text, const QString& marker) { return int(text.count(marker)); }

// A plain socket client: the request goes out as is, everything the server sends comes
// back, with the error that ended the reading (0 for an orderly end).
struct RawAnswer {
    QByteArray bytes;
    int error = 0;
    bool connected = false;
};

int ConnectLoopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(std::uint16_t(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

bool SendRequest(int fd, const std::string& target) {
    const std::string request =
        "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    return ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size());
}

// Reads until the server ends the connection, or maxBytes; limitMs only ends a broken test.
RawAnswer RawGet(int port, const std::string& target, qsizetype maxBytes = 1 << 20,
                 int limitMs = 60000) {
    RawAnswer answer;
    const int fd = ConnectLoopback(port);
    if (fd < 0) {
        answer.error = errno;
        return answer;
    }
    answer.connected = true;
    SendRequest(fd, target);
    char buf[65536];
    while (answer.bytes.size() < maxBytes) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, limitMs) <= 0) {
            answer.error = ETIMEDOUT;
            break;
        }
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0) {
            answer.error = errno;
            break;
        }
        if (n == 0) break;
        answer.bytes.append(buf, n);
    }
    ::close(fd);
    return answer;
}

int StatusOf(const QByteArray& response) {
    if (!response.startsWith("HTTP/1.1 ")) return -1;
    return response.mid(9, 3).toInt();
}

QByteArray HeaderOf(const QByteArray& response, const QByteArray& name) {
    const qsizetype end = response.indexOf("\r\n\r\n");
    for (const QByteArray& line : response.left(end).split('\n')) {
        const QByteArray l = line.trimmed();
        if (l.toLower().startsWith(QByteArray(name.toLower() + ':')))
            return l.mid(name.size() + 1).trimmed();
    }
    return {};
}

QByteArray BodyOf(const QByteArray& response) {
    const qsizetype end = response.indexOf("\r\n\r\n");
    return end < 0 ? QByteArray() : response.mid(end + 4);
}

// Every slot of the overview, as the engine's own probe groups fill it.
SiteMetrics RunOverviewProbes(const QString& domain, const Endpoints& endpoints) {
    SiteMetrics values;
    values.fill(kPending);
    for (ProbeGroup g :
         {ProbeGroup::Window, ProbeGroup::Worker1, ProbeGroup::Worker2, ProbeGroup::Worker3})
        RunProbeGroup(g, domain, endpoints,
                      [&](Slot s, const QString& v) { values[SlotIndex(s)] = v; });
    if (auto rank = LookupPageRank(domain, endpoints)) values[SlotIndex(Slot::PageRank)] = *rank;
    return values;
}

class DemoServerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.isRunning()); }
    void TearDown() override { SetFetchTimeoutMs(20000); }

    QString url(Endpoint e, const char* target) const {
        return server.url(e, QString::fromUtf8(target));
    }

    // The demo answers for every service, the gone ones too: these tests ask them all,
    // unless a test says otherwise.
    test::EveryServiceAsked everyService;
    DemoServer server;
};

const QStringList kDomains = {
    QStringLiteral("a.example"),
    QStringLiteral("www.orvex.example"),
    QStringLiteral("zhan.example.cn"),
    QStringLiteral("blog.sub.example.org"),
};

// ---------------------------------------------------------------- the overview

TEST_F(DemoServerTest, EveryOverviewSlotHasItsValueForEveryDomain) {
    const Endpoints endpoints = server.endpoints();
    QStringList domains = kDomains;
    // One domain whose Baidu pages carry only the second wording, so the fallback
    // probe is what fills the two Baidu slots.
    domains << DomainWhere([](const DemoFigures& f) { return f.baiduResultWording; });
    for (const QString& domain : domains) {
        SCOPED_TRACE(domain.toStdString());
        const SiteMetrics got = RunOverviewProbes(domain, endpoints);
        const SiteMetrics want = ExpectedOverview(domain);
        for (std::size_t i = 0; i < kSlotCount; ++i) {
            SCOPED_TRACE(SlotObjectName(Slot(i)).toStdString());
            EXPECT_NE(got[i], kNotFound);
            EXPECT_NE(got[i], kPending);
            EXPECT_EQ(got[i], want[i]);
        }
    }
}

// One overview query through the engine, waited for until both threads have ended.
std::shared_ptr<CollectingSink> RunQuery(const QString& domain, const Endpoints& endpoints) {
    auto sink = std::make_shared<CollectingSink>();
    StartOverviewQuery(domain, endpoints, sink->engineHandle());
    EXPECT_TRUE(sink->waitForRelease(60000));
    return sink;
}

TEST_F(DemoServerTest, OneOverviewQueryAsksForEveryPageOnce) {
    // Every page of the demo declares its character set, and the Baidu pages of the
    // second domain carry only the fallback wording: one request per page all the same.
    const QStringList domains = {
        DomainWhere([](const DemoFigures& f) { return !f.baiduResultWording; }),
        DomainWhere([](const DemoFigures& f) { return f.baiduResultWording; }),
    };
    for (const QString& domain : domains) {
        SCOPED_TRACE(domain.toStdString());
        server.clearRequests();
        const auto sink = RunQuery(domain, server.endpoints());
        EXPECT_EQ(sink->metrics(), ExpectedOverview(domain));
        for (std::size_t i = 0; i < kSlotCount; ++i)
            EXPECT_EQ(sink->states()[i].state, ProbeState::Ok) << SlotKey(Slot(i)).toStdString();

        // 19 count probes and the two pages of the PageRank lookup, each asked once.
        const std::vector<DemoRequest> requests = server.requests();
        EXPECT_EQ(requests.size(), 21u);
        std::set<std::pair<Endpoint, std::string>> distinct;
        for (const DemoRequest& r : requests)
            EXPECT_TRUE(distinct.insert({r.endpoint, r.target}).second) << r.target;
        for (const ProbeRow& row : OverviewProbeTable())
            EXPECT_EQ(server.hits(row.endpoint, row.path.toStdString() + domain.toStdString()), 1)
                << SlotKey(row.slot).toStdString();
    }
}

// 360搜索 through the demo: its own UTF-8 page, "找到相关结果约1,760个" as the real one
// prints it, the figure derived from the domain; the "site:" page's box about the site
// reads too when the count line is missing.
TEST_F(DemoServerTest, So360AnswersOnItsOwnUtf8Page) {
    const QString domain = QStringLiteral("a.example");
    const DemoFigures f = FiguresFor(domain);
    const FetchResult page =
        test::OnOwnThread([&] { return FetchPage(url(Endpoint::So360, "/s?q=site%3Aa.example")); });
    ASSERT_TRUE(page.ok);
    EXPECT_EQ(page.headerCharset, QStringLiteral("utf-8"));
    const QString text = QString::fromUtf8(page.body);
    EXPECT_TRUE(text.contains(S("找到相关结果约") + GroupDigits(f.so360Indexed) + S("个")))
        << text.toStdString();
    EXPECT_TRUE(
        text.contains(S("该网站约") + GroupDigits(f.so360Indexed) + S("个网页被360搜索收录")));
    EXPECT_NE(f.so360Indexed, f.so360Backlinks);

    server.clearRequests();
    const auto sink = RunQuery(domain, server.endpoints());
    for (Slot slot : {Slot::So360Indexed, Slot::So360Backlinks}) {
        SCOPED_TRACE(SlotKey(slot).toStdString());
        EXPECT_EQ(sink->state(slot), (SlotStatus{ProbeState::Ok, S("360搜索返回了数值")}));
        EXPECT_EQ(sink->metrics()[SlotIndex(slot)],
                  QString::number(slot == Slot::So360Indexed ? f.so360Indexed : f.so360Backlinks));
    }
    EXPECT_EQ(server.hits(Endpoint::So360, "/s?q=site%3Aa.example"), 1);
    EXPECT_EQ(server.hits(Endpoint::So360, "/s?q=link%3Aa.example"), 1);

    // In its new wording the figure is gone from both lines.
    server.setFault(Endpoint::So360, Fault::Changed);
    const auto changed = RunQuery(domain, server.endpoints());
    server.setFault(Endpoint::So360, Fault::None);
    EXPECT_EQ(changed->state(Slot::So360Indexed).state, ProbeState::NotFound);
    EXPECT_EQ(changed->metrics()[SlotIndex(Slot::So360Indexed)], kNotFound);
}

// The services that are gone send nothing: as the program starts, SOSO's two probes,
// the Alexa probe and the PageRank lookup's two pages stay unasked and show "停用".
// probes.ini brings one back or retires another.
TEST_F(DemoServerTest, RetiredSlotsSendNothingAndProbesIniMovesTheLine) {
    const QString domain = QStringLiteral("a.example");
    const SiteMetrics figures = ExpectedOverview(domain);
    SetActiveRetiredSlots(BuiltInRetiredSlots());
    const std::set<Slot> gone = {Slot::SosoIndexed, Slot::SosoBacklinks, Slot::AlexaRank,
                                 Slot::PageRank};

    server.clearRequests();
    auto sink = RunQuery(domain, server.endpoints());
    EXPECT_EQ(sink->groupsDone(), 4);
    for (std::size_t k = 0; k < kSlotCount; ++k) {
        const Slot slot = Slot(k);
        SCOPED_TRACE(SlotKey(slot).toStdString());
        if (gone.count(slot)) {
            EXPECT_EQ(sink->metrics()[k], kRetired);
            EXPECT_EQ(sink->state(slot),
                      (SlotStatus{ProbeState::Retired, BuiltInRetiredReason(slot)}));
        } else {
            EXPECT_EQ(sink->metrics()[k], figures[k]);
            EXPECT_EQ(sink->state(slot).state, ProbeState::Ok);
        }
    }
    // 21 requests when every service is asked; five fewer.
    EXPECT_EQ(server.requests().size(), 16u);
    EXPECT_EQ(server.hits(Endpoint::Soso), 0);
    EXPECT_EQ(server.hits(Endpoint::Alexa), 0);
    EXPECT_EQ(server.hits(Endpoint::Chinaz), 0);

    // "retired = false" brings Alexa back; "retired = true" retires Bing's indexed pages.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QFile ini(home.filePath(QStringLiteral("probes.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[alexa]\nretired = false\n[bing_indexed]\nretired = TRUE\n");
    ini.close();
    ASSERT_TRUE(LoadProbesIni(home.path()).isEmpty());
    server.clearRequests();
    sink = RunQuery(domain, server.endpoints());
    SetActiveProbeTable(OverviewProbeTable());
    EXPECT_EQ(sink->metrics()[SlotIndex(Slot::AlexaRank)], figures[SlotIndex(Slot::AlexaRank)]);
    EXPECT_EQ(sink->state(Slot::AlexaRank).state, ProbeState::Ok);
    EXPECT_EQ(server.hits(Endpoint::Alexa), 1);
    EXPECT_EQ(sink->metrics()[SlotIndex(Slot::BingIndexed)], kRetired);
    EXPECT_EQ(sink->state(Slot::BingIndexed),
              (SlotStatus{ProbeState::Retired, S("已在 probes.ini 中停用，没有发出请求")}));
    EXPECT_EQ(server.hits(Endpoint::Bing, "/search?q=site%3Aa.example"), 0);
    EXPECT_EQ(server.hits(Endpoint::Bing, "/search?q=link%3Aa.example"), 1);
    EXPECT_EQ(server.requests().size(), 16u);
}

// A domain beyond ASCII goes into every request line percent-encoded as UTF-8, the
// same for every endpoint; the demo reads it back as the domain.
TEST_F(DemoServerTest, ANonAsciiDomainIsPercentEncodedInEveryRequestLine) {
    const QString domain = S("中文.example");
    server.clearRequests();
    const auto sink = RunQuery(domain, server.endpoints());
    const std::vector<DemoRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 21u);
    for (const DemoRequest& r : requests) {
        SCOPED_TRACE(EndpointKey(r.endpoint));
        for (char c : r.target) EXPECT_TRUE(c > 0x20 && c < 0x7f) << r.target;
        EXPECT_NE(r.target.find("%E4%B8%AD%E6%96%87.example"), std::string::npos) << r.target;
    }
    // Read back as the domain, so the figures are its own.
    EXPECT_EQ(sink->metrics()[SlotIndex(Slot::BaiduIndexed)],
              ExpectedOverview(domain)[SlotIndex(Slot::BaiduIndexed)]);
    EXPECT_EQ(sink->metrics()[SlotIndex(Slot::AlexaRank)],
              ExpectedOverview(domain)[SlotIndex(Slot::AlexaRank)]);
}

// The refusals and the redesign of an engine, as the whole query sees them.
TEST_F(DemoServerTest, RefusalsAndChangedPagesGiveTheirStates) {
    struct Case {
        Fault fault;
        Endpoint endpoint;
        Slot slot;
        ProbeState state;
        const char* reason;
    };
    const Case cases[] = {
        {Fault::Captcha, Endpoint::Baidu, Slot::BaiduIndexed, ProbeState::Blocked,
         "百度返回安全验证页面（HTTP 200）"},
        {Fault::Captcha, Endpoint::Google, Slot::GoogleIndexed, ProbeState::Blocked,
         "谷歌返回安全验证页面（HTTP 200）"},
        {Fault::Captcha, Endpoint::Sogou, Slot::SogouIndexed, ProbeState::Blocked,
         "搜狗返回安全验证页面（HTTP 200）"},
        // Bing's verification page is none the system knows: no figure, until probes.ini names it.
        {Fault::Captcha, Endpoint::Bing, Slot::BingIndexed, ProbeState::NotFound,
         "必应页面上没有找到数值（没有此项数据，或页面已改版）"},
        {Fault::Forbidden, Endpoint::Youdao, Slot::YoudaoIndexed, ProbeState::Blocked,
         "有道拒绝了请求（HTTP 403）"},
        {Fault::TooManyRequests, Endpoint::Soso, Slot::SosoBacklinks, ProbeState::Blocked,
         "SOSO限制了请求频率（HTTP 429），120 秒后可再试"},
        {Fault::CaptchaRedirect, Endpoint::Baidu, Slot::BaiduBacklinks, ProbeState::Blocked,
         "百度跳转到安全验证页面"},
        {Fault::Changed, Endpoint::Yahoo, Slot::YahooIndexed, ProbeState::NotFound,
         "雅虎页面上没有找到数值（没有此项数据，或页面已改版）"},
        {Fault::NoListener, Endpoint::Alexa, Slot::AlexaRank, ProbeState::Failed, "Alexa无法连接"},
        {Fault::ServerError, Endpoint::ChinaRank, Slot::ChinaRank, ProbeState::Failed,
         "ChinaRank返回错误（HTTP 500）"},
    };
    const QString domain = QStringLiteral("a.example");
    const SiteMetrics normal = ExpectedOverview(domain);
    for (const Case& c : cases) {
        SCOPED_TRACE(FaultName(c.fault).toStdString() + " " + EndpointKey(c.endpoint));
        server.setFault(c.endpoint, c.fault);
        const auto sink = RunQuery(domain, server.endpoints());
        server.setFault(c.endpoint, Fault::None);
        EXPECT_EQ(sink->state(c.slot), (SlotStatus{c.state, S(c.reason)}));
        EXPECT_EQ(sink->metrics()[SlotIndex(c.slot)], kNotFound);
        // The other engines answer as ever.
        for (std::size_t i = 0; i < kSlotCount; ++i) {
            const ProbeRow* row = FindProbeRow(Slot(i));
            if (row && row->endpoint == c.endpoint) continue;
            EXPECT_EQ(sink->states()[i].state, ProbeState::Ok) << SlotKey(Slot(i)).toStdString();
            EXPECT_EQ(sink->metrics()[i], normal[i]) << SlotKey(Slot(i)).toStdString();
        }
    }
    // Named in probes.ini, Bing's page counts as a verification page.
    SignatureTable extra;
    extra[std::size_t(Endpoint::Bing)] = QStringList{kDemoVerificationText};
    SetExtraSignatures(extra);
    server.setFault(Endpoint::Bing, Fault::Captcha);
    const auto sink = RunQuery(domain, server.endpoints());
    server.setFault(Endpoint::Bing, Fault::None);
    SetExtraSignatures({});
    EXPECT_EQ(sink->state(Slot::BingBacklinks),
              (SlotStatus{ProbeState::Blocked, S("必应返回安全验证页面（HTTP 200）")}));
}

// The mend docs/probes.md walks through: Bing in its new wording, two lines of probes.ini.
TEST_F(DemoServerTest, ChangedBingIsMendedByTwoLinesOfProbesIni) {
    const QString domain = QStringLiteral("example.com");
    server.setFault(Endpoint::Bing, Fault::Changed);
    auto sink = RunQuery(domain, server.endpoints());
    EXPECT_EQ(sink->metrics()[SlotIndex(Slot::BingIndexed)], kNotFound);

    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QFile ini(home.filePath(QStringLiteral("probes.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(S("[bing_indexed]\nstart = 结果(约\n").toUtf8());
    ini.close();
    ASSERT_TRUE(LoadProbesIni(home.path()).isEmpty());
    sink = RunQuery(domain, server.endpoints());
    SetActiveProbeTable(OverviewProbeTable());
    server.setFault(Endpoint::Bing, Fault::None);

    const SiteMetrics normal = ExpectedOverview(domain);
    EXPECT_EQ(sink->metrics()[SlotIndex(Slot::BingIndexed)], normal[SlotIndex(Slot::BingIndexed)]);
    EXPECT_EQ(sink->state(Slot::BingIndexed).state, ProbeState::Ok);
    EXPECT_EQ(sink->metrics()[SlotIndex(Slot::BingBacklinks)], kNotFound);
}

TEST_F(DemoServerTest, EveryEngineChangedLeavesNoMarkerAnywhere) {
    server.setFault(Fault::Changed);
    for (const QString& domain : kDomains) {
        SCOPED_TRACE(domain.toStdString());
        const auto sink = RunQuery(domain, server.endpoints());
        for (std::size_t i = 0; i < kSlotCount; ++i) {
            SCOPED_TRACE(SlotKey(Slot(i)).toStdString());
            if (Slot(i) == Slot::PageRank) {
                EXPECT_EQ(sink->metrics()[i], kPending);
                EXPECT_EQ(sink->states()[i].state, ProbeState::Pending);
            } else {
                EXPECT_EQ(sink->metrics()[i], kNotFound);
                EXPECT_EQ(sink->states()[i].state, ProbeState::NotFound);
            }
        }
    }
    // The figures are still on the pages, in the new wording.
    const QString page = FetchGb2312(url(Endpoint::Baidu, "/s?wd=site%3Aa.example"));
    EXPECT_TRUE(page.contains(GroupDigits(FiguresFor(QStringLiteral("a.example")).baiduIndexed)))
        << page.toStdString();
    // The update server answers with a web page: no offer, a failure.
    EXPECT_EQ(FetchUpdateOffer(server.endpoints()).state, UpdateState::Failed);
}

TEST_F(DemoServerTest, RefusalsCarryTheirStatusAndHeaders) {
    server.setFault(Endpoint::Baidu, Fault::TooManyRequests);
    server.setFault(Endpoint::Google, Fault::Forbidden);
    server.setFault(Endpoint::Sogou, Fault::CaptchaRedirect);
    server.setFault(Endpoint::Soso, Fault::Captcha);
    const RawAnswer busy = RawGet(server.port(Endpoint::Baidu), "/s?wd=site%3Aa.example");
    EXPECT_TRUE(busy.bytes.startsWith("HTTP/1.1 429 Too Many Requests\r\n"))
        << busy.bytes.left(80).toStdString();
    EXPECT_TRUE(busy.bytes.contains("\r\nRetry-After: 120\r\n"));
    EXPECT_TRUE(RawGet(server.port(Endpoint::Google), "/search?q=x")
                    .bytes.startsWith("HTTP/1.1 403 Forbidden\r\n"));
    const RawAnswer moved = RawGet(server.port(Endpoint::Sogou), "/web?query=site%3Aa.example");
    EXPECT_TRUE(moved.bytes.startsWith("HTTP/1.1 302 Found\r\n"));
    EXPECT_TRUE(moved.bytes.contains(QByteArray("\r\nLocation: http://" +
                                                server.hostPort(Endpoint::Sogou).toLatin1() +
                                                kVerifyPath + "?from=")));
    // The verification page holds the endpoint's built-in signatures, and no marker.
    const QString verify = FetchGb2312(url(Endpoint::Sogou, kVerifyPath));
    for (const QString& s : BuiltInSignatures()[std::size_t(Endpoint::Sogou)])
        EXPECT_TRUE(verify.contains(s)) << s.toStdString();
    EXPECT_FALSE(verify.contains(S("找到")));
    const QString captcha = FetchGb2312(url(Endpoint::Soso, "/q?w=site%3Aa.example"));
    EXPECT_TRUE(captcha.contains(kDemoVerificationText));
    EXPECT_FALSE(captcha.contains(S("搜索到")));
}

TEST_F(DemoServerTest, FiguresAreTheSameOnEveryServerAndEveryRun) {
    DemoServer other;
    ASSERT_TRUE(other.isRunning());
    for (const QString& domain : kDomains) {
        EXPECT_EQ(RunOverviewProbes(domain, server.endpoints()),
                  RunOverviewProbes(domain, other.endpoints()))
            << domain.toStdString();
    }
    // Pages that name no host of their own are the same bytes on both servers.
    const std::vector<std::pair<Endpoint, std::string>> pages = {
        {Endpoint::Baidu, "/s?wd=site%3Aa.example&lm=7"},
        {Endpoint::Google, "/search?hl=zh-CN&q=site%3Aa.example"},
        {Endpoint::Yahoo, "/search?bwm=i&p=a.example"},
    };
    for (const auto& [e, target] : pages)
        EXPECT_EQ(RawGet(server.port(e), target).bytes, RawGet(other.port(e), target).bytes);
}

TEST_F(DemoServerTest, BaiduUsesBothWordingsAcrossDomains) {
    // The fallback of the Baidu rows shows only with domains that print the second
    // wording; the demo must have both kinds.
    int first = 0, second = 0;
    for (int i = 0; i < 200; ++i) {
        (FiguresFor(QStringLiteral("w%1.example").arg(i)).baiduResultWording ? second : first)++;
    }
    EXPECT_GT(first, 0);
    EXPECT_GT(second, 0);

    const QString domain = DomainWhere([](const DemoFigures& f) { return f.baiduResultWording; });
    const QString page =
        FetchGb2312(server.url(Endpoint::Baidu, QStringLiteral("/s?wd=site%3A") + domain));
    EXPECT_FALSE(page.contains(S("找到相关网页")));
    EXPECT_TRUE(
        page.contains(S("找到相关结果") + GroupDigits(FiguresFor(domain).baiduIndexed) + S("个")));
}

// ---------------------------------------------------------------- character sets

TEST_F(DemoServerTest, PagesAreWrittenInTheCharacterSetTheyDeclare) {
    struct Case {
        Endpoint endpoint;
        const char* target;
        std::optional<QString> declared;  // as the count probe reads it
    };
    const std::vector<Case> cases = {
        {Endpoint::Baidu, "/s?wd=site%3Aa.example", QStringLiteral("gb2312")},
        {Endpoint::Yahoo, "/search?bwm=p&p=a.example", QStringLiteral("gb2312")},
        {Endpoint::Sogou, "/web?query=link%3Aa.example", QStringLiteral("gb2312")},
        {Endpoint::Soso, "/q?w=site%3Aa.example", QStringLiteral("gb2312")},
        {Endpoint::ChinaRank, "/overview/Info.do?url=a.example", QStringLiteral("gb2312")},
        {Endpoint::Aizhan, "/baidu/a.example", QStringLiteral("gb2312")},
        {Endpoint::Google, "/search?hl=zh-CN&q=site%3Aa.example", QStringLiteral("UTF-8")},
        {Endpoint::Bing, "/search?q=site%3Aa.example", QStringLiteral("utf-8")},
        {Endpoint::Alexa, "/siteinfo/a.example", QStringLiteral("utf-8")},
        {Endpoint::Chinaz, "/?PRAddress=a.example", QStringLiteral("utf-8")},
        // <meta charset="utf-8">: the quote follows "charset=" at once, an empty name
        {Endpoint::Youdao, "/search?q=site%3Aa.example", QString()},
        {Endpoint::SogouRank, "/sogourank.php?ur=a.example", std::nullopt},
        {Endpoint::Update, "/tamsel/shenji.txt", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const RawAnswer answer = RawGet(server.port(c.endpoint), c.target);
        ASSERT_EQ(StatusOf(answer.bytes), 200);
        const QByteArray body = BodyOf(answer.bytes);
        // The probe reads the declaration from the page decoded as gb2312.
        EXPECT_EQ(DeclaredCharset(DecodeGbk(body)), c.declared);
        const bool gbk = c.declared == QStringLiteral("gb2312") || !c.declared;
        const QString text = gbk ? DecodeGbk(body) : DecodeUtf8(body);
        EXPECT_FALSE(text.contains(QChar::ReplacementCharacter));
        EXPECT_EQ(gbk ? EncodeGbk(text) : text.toUtf8(), body);
    }
}

// ---------------------------------------------------------------- PageRank

TEST_F(DemoServerTest, PageRankFrameLeadsBackToThisServer) {
    const QString domain = QStringLiteral("a.example");
    const QString first =
        FetchUtf8(server.url(Endpoint::Chinaz, QStringLiteral("/?PRAddress=") + domain));
    const std::optional<QString> frame = CutFrameAddress(first);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->startsWith(server.hostPort(Endpoint::Chinaz) + QLatin1Char('/')));
    const QString second = FetchUtf8(FrameUrl(*frame, domain));
    EXPECT_EQ(second, QStringLiteral("Rank_1:1:") + QString::number(FiguresFor(domain).pageRank));
}

// ---------------------------------------------------------------- the detail query pages

TEST_F(DemoServerTest, BaiduPeriodPagesCarryDayWeekAndMonth) {
    const QString prefix = server.url(Endpoint::Baidu, QStringLiteral("/s?wd=site%3A"));
    QStringList domains = kDomains;
    domains << DomainWhere([](const DemoFigures& f) {
        return f.baiduResultWording && f.baiduDay > 0;
    }) << DomainWhere([](const DemoFigures& f) { return f.baiduDay == 0; });
    for (const QString& domain : domains) {
        SCOPED_TRACE(domain.toStdString());
        const DemoFigures f = FiguresFor(domain);
        EXPECT_LE(f.baiduDay, f.baiduWeek);
        EXPECT_LE(f.baiduWeek, f.baiduMonth);
        EXPECT_LE(f.baiduMonth, f.baiduIndexed);
        const std::vector<std::pair<const char*, qint64>> periods = {
            {"&lm=1", f.baiduDay}, {"&lm=7", f.baiduWeek}, {"&lm=30", f.baiduMonth}};
        for (const auto& [suffix, count] : periods) {
            SCOPED_TRACE(suffix);
            const QString s = QString::fromLatin1(suffix);
            const QString first =
                ProbeCount(prefix, S("百度一下，找到相关网页"), S("篇"), s, domain);
            const QString second = ProbeCount(prefix, S("找到相关结果"), S("个"), s, domain);
            const QString want = count > 0 ? QString::number(count) : kNotFound;
            EXPECT_EQ(f.baiduResultWording ? second : first, want);
            EXPECT_EQ(f.baiduResultWording ? first : second, kNotFound);
        }
    }
}

TEST_F(DemoServerTest, BaiduFirstResultBlockNamesSnapshotHostAndTitle) {
    const QString home = DomainWhere([](const DemoFigures& f) {
        return f.baiduFirstIsHome && f.baiduFirstHost.startsWith(QStringLiteral("www."));
    });
    const QString bare = DomainWhere([](const DemoFigures& f) {
        return f.baiduFirstIsHome && !f.baiduFirstHost.startsWith(QStringLiteral("www."));
    });
    const QString deep = DomainWhere([](const DemoFigures& f) { return !f.baiduFirstIsHome; });
    for (const QString& domain : {home, bare, deep}) {
        SCOPED_TRACE(domain.toStdString());
        const DemoFigures f = FiguresFor(domain);
        const QString page =
            FetchGb2312(server.url(Endpoint::Baidu, QStringLiteral("/s?wd=site%3A") + domain));
        const qsizetype start = page.indexOf(S("id=\"1\""));
        ASSERT_GE(start, 0);
        const qsizetype end = page.indexOf(S("百度快照</a>"), start);
        ASSERT_GT(end, start);
        const QString block = page.mid(start, end - start);
        // The snapshot date follows the first "/ " of the block.
        const qsizetype slash = block.indexOf(S("/ "));
        ASSERT_GE(slash, 0);
        EXPECT_EQ(block.mid(slash + 2, block.indexOf(S(" </font> "), slash) - slash - 2),
                  f.baiduSnapshot);
        const QString link = S("})\" href=\"http://");
        const qsizetype at = block.indexOf(link);
        ASSERT_GE(at, 0);
        const QString host =
            block.mid(at + link.size(), block.indexOf(S("/\""), at) - at - link.size());
        if (f.baiduFirstIsHome) {
            EXPECT_TRUE(host == f.domain || host == S("www.") + f.domain) << host.toStdString();
            const qsizetype t = block.indexOf(S("blank\">"));
            EXPECT_EQ(block.mid(t + 7, block.indexOf(S("</a>"), t) - t - 7), f.siteTitle);
        } else {
            EXPECT_NE(host, f.domain);
            EXPECT_NE(host, S("www.") + f.domain);
        }
    }
}

TEST_F(DemoServerTest, GooglePagesCarryTheCountWordingsAndTheCiteLine) {
    const QString host = server.hostPort(Endpoint::Google);
    QStringList domains = kDomains;
    domains << DomainWhere([](const DemoFigures& f) {
        return f.googleShortWording && f.googleDay > 0;
    }) << DomainWhere([](const DemoFigures& f) { return f.googleDay == 0; })
            << DomainWhere([](const DemoFigures& f) { return !f.googleFirstIsHome; });
    for (const QString& domain : domains) {
        SCOPED_TRACE(domain.toStdString());
        const DemoFigures f = FiguresFor(domain);
        struct Row {
            QString url;
            qint64 count;
            bool shortWording;
        };
        const std::vector<Row> rows = {
            {S("http://") + host + S("/search?hl=zh-CN&newwindow=1&tbs=qdr%3Ad&q=site%3A") + domain,
             f.googleDay, f.googleShortWording},
            {S("http://") + host + S("/search?q=site:") + domain +
                 S("&hl=zh-CN&1&safe=1&tbs=qdr:w&sa"),
             f.googleWeek, f.googleShortWording},
            {S("http://") + host + S("/search?hl=zh-CN&q=site%3A") + domain, f.googleIndexed,
             false},
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(row.url.toStdString());
            const QString page = FetchUtf8(row.url);
            ASSERT_FALSE(page.isEmpty());
            const QString wording = row.shortWording ? S("获得 ") : S("找到约 ");
            if (row.count > 0)
                EXPECT_TRUE(page.contains(wording + GroupDigits(row.count) + S(" ")));
            else
                EXPECT_FALSE(page.contains(S("找到约 ")) || page.contains(S("获得 ")));
        }
        const QString all = FetchUtf8(rows.back().url);
        const QString cite = S("<br><div><cite>");
        const qsizetype at = all.indexOf(cite);
        ASSERT_GE(at, 0);
        const QString first = all.mid(
            at + cite.size(), all.indexOf(QLatin1Char('/'), at + cite.size()) - at - cite.size());
        EXPECT_EQ(first == f.domain || first == S("www.") + f.domain, f.googleFirstIsHome)
            << first.toStdString();
    }
}

// ---------------------------------------------------------------- the weight page

TEST_F(DemoServerTest, AizhanPageHoldsOneEntryPerKeywordInTheMarkerPattern) {
    QStringList domains = kDomains;
    domains << DomainWhere([](const DemoFigures& f) { return f.keywords.empty(); })
            << DomainWhere([](const DemoFigures& f) { return f.keywords.size() > 15; });
    for (const QString& domain : domains) {
        SCOPED_TRACE(domain.toStdString());
        const DemoFigures f = FiguresFor(domain);
        const int n = int(f.keywords.size());
        ASSERT_LE(n, 20);
        const QString page =
            FetchGb2312(server.url(Endpoint::Aizhan, QStringLiteral("/baidu/") + domain));
        ASSERT_FALSE(page.isEmpty());
        EXPECT_TRUE(page.contains(S("百度权重值为") + QString::number(f.baiduWeight) + S("，")));
        EXPECT_TRUE(
            page.contains(S("累计找到 <span style=\"color:#F00\">") + QString::number(n) + S("<")));
        EXPECT_TRUE(page.contains(S("流量为：<span style=\"color:#F00\">") +
                                  GroupDigits(f.baiduTraffic) + S("<")));
        EXPECT_TRUE(page.contains(S("快照日期：") + f.aizhanSnapshot + S(" ")));
        EXPECT_TRUE(page.contains(S("收录数：") + GroupDigits(f.baiduIndexed) + S(" ")));
        // One unused occurrence of each marker, then two per entry.
        EXPECT_EQ(Count(page, S("nofollow\">")), 1 + 2 * n);
        EXPECT_EQ(Count(page, S("right\">")), 1 + 2 * n);
        EXPECT_EQ(Count(page, S("<td>第")), n);
        // Entry i: keyword at occurrence 2i of nofollow, title at 2i + 1; result count
        // at occurrence 2i of right, volume at 2i + 1; rank at occurrence i of <td>第.
        const QStringList nofollow = page.split(S("nofollow\">"));
        const QStringList right = page.split(S("right\">"));
        const QStringList rank = page.split(S("<td>第"));
        auto upToLt = [](const QString& piece) {
            return piece.left(piece.indexOf(QLatin1Char('<')));
        };
        for (int i = 1; i <= n; ++i) {
            const DemoKeyword& k = f.keywords[std::size_t(i - 1)];
            EXPECT_EQ(upToLt(nofollow[2 * i]), k.word);
            EXPECT_EQ(upToLt(nofollow[2 * i + 1]), k.title);
            EXPECT_EQ(upToLt(right[2 * i]), GroupDigits(k.results));
            EXPECT_EQ(upToLt(right[2 * i + 1]), GroupDigits(k.volume));
            EXPECT_EQ(rank[i].left(rank[i].indexOf(S("位<"))),
                      QString::number(k.page) + S("页 第") + QString::number(k.place));
        }
    }
}

// The detail query and the weight query of the system, run whole against the pages.

TEST_F(DemoServerTest, DetailQueryEndsWithTheFiguresOfTheDomain) {
    namespace t = detail_text;
    using L = DetailLabel;
    QStringList domains = kDomains;
    domains << DomainWhere([](const DemoFigures& f) {
        return f.baiduResultWording;
    }) << DomainWhere([](const DemoFigures& f) {
        return !f.baiduFirstIsHome;
    }) << DomainWhere([](const DemoFigures& f) {
        return !f.googleFirstIsHome && f.googleShortWording;
    }) << DomainWhere([](const DemoFigures& f) { return f.googleDay == 0 && f.baiduDay == 0; });
    for (const QString& domain : domains) {
        SCOPED_TRACE(domain.toStdString());
        const DemoFigures f = FiguresFor(domain);
        DetailState start = DetailState::Initial(domain);
        ApplyPressReset(start);
        DetailQuery query(start, server.endpoints(), {});
        query.run();
        const DetailState& s = query.state();
        auto baiduCount = [](qint64 n) { return n > 0 ? GroupDigits(n) : QStringLiteral("0"); };
        EXPECT_EQ(s[L::BaiduDay], baiduCount(f.baiduDay));
        EXPECT_EQ(s[L::BaiduWeek], baiduCount(f.baiduWeek));
        EXPECT_EQ(s[L::BaiduMonth], baiduCount(f.baiduMonth));
        EXPECT_EQ(s[L::BaiduAll], QString::number(f.baiduIndexed));
        EXPECT_EQ(s[L::BaiduSnapshot], f.baiduSnapshot);
        EXPECT_EQ(s[L::BaiduHomeFirst], f.baiduFirstIsHome ? t::kHomeFirst : t::kBaiduNotFirst);
        EXPECT_EQ(s[L::Title], f.baiduFirstIsHome ? f.siteTitle : t::kNoTitle);
        EXPECT_EQ(s[L::GoogleDay], f.googleDay > 0 ? GroupDigits(f.googleDay) : t::kFewPages);
        EXPECT_EQ(s[L::GoogleWeek], f.googleWeek > 0 ? GroupDigits(f.googleWeek) : t::kNoPages);
        EXPECT_EQ(s[L::GoogleMonth],
                  f.googleWeek > 0 ? QString::number(f.googleWeek * 7) : t::kNoPages);
        EXPECT_EQ(s[L::GoogleAll], GroupDigits(f.googleIndexed));
        EXPECT_EQ(s[L::GoogleHomeFirst], f.googleFirstIsHome ? t::kHomeFirst : t::kGoogleNotFirst);
        EXPECT_EQ(s[L::GoogleSnapshot] == t::kNoSnapshotToday, f.googleDay == 0);
    }
}

TEST_F(DemoServerTest, WeightQueryFillsTheSummaryAndOneRowPerKeyword) {
    QStringList domains = kDomains;
    domains << DomainWhere([](const DemoFigures& f) { return f.keywords.empty(); })
            << DomainWhere([](const DemoFigures& f) { return f.keywords.size() > 15; });
    for (const QString& domain : domains) {
        SCOPED_TRACE(domain.toStdString());
        const DemoFigures f = FiguresFor(domain);
        KeywordTable table;
        WeightSink sink;
        sink.keywordListSetUp = [&](int rows) { table.setUp(rows); };
        sink.keywordCell = [&](int row, int column, const QString& text) {
            table.write(row, column, text);
        };
        WeightQuery query(domain, WeightSummaryState::Initial(), 0, server.endpoints(), sink);
        query.FillWeightSummary();
        const WeightSummaryState& s = query.summary();
        const int n = int(f.keywords.size());
        EXPECT_EQ(s[WeightLabel::Weight], QString::number(f.baiduWeight));
        EXPECT_EQ(s[WeightLabel::CountLine], S("共检查到") + QString::number(n) + S("条"));
        EXPECT_EQ(s[WeightLabel::TrafficLine],
                  S("百度能给该站带来：") + GroupDigits(f.baiduTraffic) + S("/IP"));
        EXPECT_EQ(s[WeightLabel::SnapshotLine], S("百度快照：") + f.aizhanSnapshot);
        EXPECT_EQ(s[WeightLabel::IndexedLine], S("百度收录共：") + GroupDigits(f.baiduIndexed));
        EXPECT_EQ(s[WeightLabel::KeywordCount], QString::number(n));
        ASSERT_EQ(int(table.rows.size()), std::min(n, kMaxKeywordRows));
        for (std::size_t i = 0; i < table.rows.size(); ++i) {
            const DemoKeyword& k = f.keywords[i];
            const auto& row = table.rows[i];
            EXPECT_EQ(row[1], k.word);
            EXPECT_EQ(row[2], S("第") + QString::number(k.page) + S("页|第") +
                                  QString::number(k.place) + S("位"));
            EXPECT_EQ(row[3], GroupDigits(k.volume) + S("次/日"));
            EXPECT_EQ(row[4], GroupDigits(k.results));
            EXPECT_EQ(row[5], k.title);
        }
    }
}

// ---------------------------------------------------------------- update server

TEST_F(DemoServerTest, UpdateFileAnnouncesTheOwnVersionUnlessTold) {
    const QString file = url(Endpoint::Update, "/tamsel/shenji.txt");
    EXPECT_TRUE(FetchGb2312(file).startsWith(QStringLiteral("8.8\r\n")));
    server.setUpdateVersion(QStringLiteral("9.1"));
    EXPECT_TRUE(FetchGb2312(file).startsWith(QStringLiteral("9.1\r\n")));
    EXPECT_EQ(StatusOf(RawGet(server.port(Endpoint::Update), "/tamsel/").bytes), 200);
    EXPECT_EQ(StatusOf(RawGet(server.port(Endpoint::Update), "/").bytes), 200);
    EXPECT_EQ(server.homepageUrl(), url(Endpoint::Update, "/"));
}

// ---------------------------------------------------------------- settings and counting

TEST_F(DemoServerTest, WrittenEndpointsIniIsWhatTheProgramReads) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString error;
    ASSERT_TRUE(server.writeEndpointsIni(dir.path(), 7000, &error)) << error.toStdString();
    const Endpoints read = Endpoints::Load(dir.path());
    const Endpoints want = server.endpoints(7000);
    for (std::size_t i = 0; i < kEndpointCount; ++i) {
        EXPECT_EQ(read.hosts[i], want.hosts[i]) << EndpointKey(Endpoint(i));
        EXPECT_EQ(read.hosts[i], server.hostPort(Endpoint(i)));
    }
    EXPECT_EQ(read.homepage, server.homepageUrl());
    EXPECT_EQ(read.timeoutMs, 7000);
    // A directory that is not there yet is made; one that cannot be (under a file) is
    // refused with a reason.
    const QString fresh = dir.path() + QStringLiteral("/missing/dir");
    ASSERT_TRUE(server.writeEndpointsIni(fresh, 7000, &error)) << error.toStdString();
    EXPECT_EQ(Endpoints::Load(fresh).hosts, want.hosts);
    error.clear();
    EXPECT_FALSE(
        server.writeEndpointsIni(fresh + QStringLiteral("/endpoints.ini/below"), 7000, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(DemoServerTest, EveryPortKnowsItsOwnEndpoint) {
    // Bing and Youdao share "/search?q=site%3A": the port decides which page answers.
    const char* target = "/search?q=site%3Aa.example";
    const QString bing = FetchUtf8(url(Endpoint::Bing, target));
    const QString youdao = FetchUtf8(url(Endpoint::Youdao, target));
    EXPECT_TRUE(bing.contains(S("结果(共")));
    EXPECT_TRUE(youdao.contains(
        S("共") + GroupDigits(FiguresFor(QStringLiteral("a.example")).youdaoIndexed) + S("条")));
    EXPECT_NE(bing, youdao);
    EXPECT_EQ(server.hits(Endpoint::Bing, target), 1);
    EXPECT_EQ(server.hits(Endpoint::Youdao, target), 1);
    EXPECT_EQ(server.hits(Endpoint::Baidu), 0);
    EXPECT_EQ(server.totalHits(), 2);
    const std::vector<DemoRequest> log = server.requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].endpoint, Endpoint::Bing);
    EXPECT_EQ(log[0].target, target);
    server.clearRequests();
    EXPECT_EQ(server.totalHits(), 0);
}

TEST_F(DemoServerTest, UnknownTargetsGetANotFoundPageWithABody) {
    const RawAnswer a = RawGet(server.port(Endpoint::Baidu), "/no/such/page");
    EXPECT_EQ(StatusOf(a.bytes), 404);
    EXPECT_FALSE(BodyOf(a.bytes).isEmpty());
}

TEST_F(DemoServerTest, DelayHoldsEveryResponse) {
    server.setDelayMs(Endpoint::Sogou, 3000);
    SetFetchTimeoutMs(300);
    EXPECT_EQ(FetchGb2312(url(Endpoint::Sogou, "/web?query=site%3Aa.example")), QString());
    EXPECT_FALSE(FetchGb2312(url(Endpoint::Soso, "/q?w=site%3Aa.example")).isEmpty());
    server.setDelayMs(Endpoint::Sogou, 0);
    SetFetchTimeoutMs(20000);
    EXPECT_FALSE(FetchGb2312(url(Endpoint::Sogou, "/web?query=site%3Aa.example")).isEmpty());
}

// ---------------------------------------------------------------- fault modes

TEST_F(DemoServerTest, EveryFaultModeMakesTheFetchFailOrCarryTheErrorPage) {
    struct Case {
        Fault fault;
        bool empty;        // the fetch gives the empty text
        QString contains;  // else: the text holds this
    };
    const std::vector<Case> cases = {
        {Fault::None, false, S("找到相关")},
        {Fault::NeverAnswer, true, {}},
        {Fault::SlowDrip, true, {}},
        {Fault::ResetMidBody, true, {}},
        {Fault::HugeBody, true, {}},
        {Fault::RedirectLoop, true, {}},
        {Fault::InvalidGbk, false, QString(QChar::ReplacementCharacter)},
        {Fault::NotFound, false, S("404")},
        {Fault::ServerError, false, S("500")},
        {Fault::Garbage, true, {}},
        {Fault::NoListener, true, {}},
    };
    SetFetchTimeoutMs(1500);
    const QString page = url(Endpoint::Baidu, "/s?wd=site%3Aa.example");
    for (const Case& c : cases) {
        SCOPED_TRACE(FaultName(c.fault).toStdString());
        server.setFault(Endpoint::Baidu, c.fault);
        EXPECT_EQ(server.fault(Endpoint::Baidu), c.fault);
        const QString text = FetchGb2312(page);
        if (c.empty)
            EXPECT_EQ(text, QString());
        else
            EXPECT_TRUE(text.contains(c.contains)) << text.left(200).toStdString();
        // Only the endpoint that was told misbehaves.
        EXPECT_FALSE(FetchGb2312(url(Endpoint::Yahoo, "/search?bwm=p&p=a.example")).isEmpty());
    }
    server.setFault(Endpoint::Baidu, Fault::None);
    EXPECT_FALSE(FetchGb2312(page).isEmpty());
}

TEST_F(DemoServerTest, InvalidGbkBytesLeaveTheMarkersReadable) {
    server.setFault(Fault::InvalidGbk);
    const RawAnswer a = RawGet(server.port(Endpoint::Yahoo), "/search?bwm=p&p=a.example");
    EXPECT_TRUE(BodyOf(a.bytes).contains(InvalidGbkBytes()));
    const QString prefix = server.url(Endpoint::Yahoo, QStringLiteral("/search?bwm=p&p="));
    EXPECT_EQ(ProbeCount(prefix, S("收录的网页： 共 <strong>"), S("</strong> 条"), QString(),
                         QStringLiteral("a.example")),
              QString::number(FiguresFor(QStringLiteral("a.example")).yahooIndexed));
}

TEST_F(DemoServerTest, ErrorPagesCarryTheirStatusAndABody) {
    server.setFault(Endpoint::Alexa, Fault::NotFound);
    server.setFault(Endpoint::Bing, Fault::ServerError);
    const RawAnswer notFound = RawGet(server.port(Endpoint::Alexa), "/siteinfo/a.example");
    const RawAnswer error = RawGet(server.port(Endpoint::Bing), "/search?q=site%3Aa.example");
    EXPECT_EQ(StatusOf(notFound.bytes), 404);
    EXPECT_EQ(StatusOf(error.bytes), 500);
    EXPECT_FALSE(BodyOf(notFound.bytes).isEmpty());
    EXPECT_FALSE(BodyOf(error.bytes).isEmpty());
    // The count probe finds no marker on them.
    EXPECT_EQ(ProbeCount(server.url(Endpoint::Alexa, QStringLiteral("/siteinfo/")),
                         S("margin-bottom:-2px;\"/>"), S("</a></div>"), QString(),
                         QStringLiteral("a.example")),
              kNotFound);
}

TEST_F(DemoServerTest, RedirectLoopPointsBackAtItself) {
    server.setFault(Endpoint::Google, Fault::RedirectLoop);
    const std::string target = "/search?hl=zh-CN&q=site%3Aa.example";
    const RawAnswer a = RawGet(server.port(Endpoint::Google), target);
    EXPECT_EQ(StatusOf(a.bytes), 302);
    EXPECT_EQ(HeaderOf(a.bytes, "Location"), url(Endpoint::Google, target.c_str()).toLatin1());
}

TEST_F(DemoServerTest, HugeBodyAnnouncesFiftyMegabytes) {
    server.setFault(Endpoint::Soso, Fault::HugeBody);
    const RawAnswer a = RawGet(server.port(Endpoint::Soso), "/q?w=site%3Aa.example", 1 << 16);
    EXPECT_EQ(StatusOf(a.bytes), 200);
    EXPECT_EQ(HeaderOf(a.bytes, "Content-Length").toLongLong(), kHugeBodyBytes);
}

TEST_F(DemoServerTest, ResetComesInTheMiddleOfTheBody) {
    server.setFault(Endpoint::Sogou, Fault::ResetMidBody);
    const RawAnswer a = RawGet(server.port(Endpoint::Sogou), "/web?query=site%3Aa.example");
    // Either the reset is seen as such, or the body ends short of its length.
    const qsizetype announced = HeaderOf(a.bytes, "Content-Length").toLongLong();
    EXPECT_TRUE(a.error == ECONNRESET || BodyOf(a.bytes).size() < announced)
        << a.error << " " << a.bytes.size();
}

TEST_F(DemoServerTest, GarbageIsNotHttp) {
    server.setFault(Endpoint::Youdao, Fault::Garbage);
    const RawAnswer a = RawGet(server.port(Endpoint::Youdao), "/search?q=site%3Aa.example");
    EXPECT_FALSE(a.bytes.isEmpty());
    EXPECT_FALSE(a.bytes.startsWith("HTTP/"));
}

TEST_F(DemoServerTest, RefusedPortOpensAgainOnTheSameNumber) {
    const int port = server.port(Endpoint::ChinaRank);
    server.setFault(Endpoint::ChinaRank, Fault::NoListener);
    const RawAnswer refused = RawGet(port, "/overview/Info.do?url=a.example");
    EXPECT_FALSE(refused.connected);
    EXPECT_EQ(refused.error, ECONNREFUSED);
    // Meanwhile the port stays the server's: another socket of the machine asking for
    // it (a test server, say) is turned away, so the port can open again.
    {
        const int other = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(other, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(std::uint16_t(port));
        EXPECT_NE(::bind(other, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        EXPECT_EQ(errno, EADDRINUSE);
        ::close(other);
    }
    server.setFault(Endpoint::ChinaRank, Fault::None);
    EXPECT_EQ(server.port(Endpoint::ChinaRank), port);
    EXPECT_EQ(StatusOf(RawGet(port, "/overview/Info.do?url=a.example").bytes), 200);
}

TEST_F(DemoServerTest, SlowDripSendsOneByteAtATime) {
    server.setFault(Endpoint::Bing, Fault::SlowDrip);
    const int fd = ConnectLoopback(server.port(Endpoint::Bing));
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(SendRequest(fd, "/search?q=site%3Aa.example"));
    QByteArray got;
    while (got.size() < 2) {
        char buf[64];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        ASSERT_GT(n, 0);
        EXPECT_EQ(n, 1);  // one byte, then a pause
        got.append(buf, n);
    }
    EXPECT_EQ(got, QByteArray("HT"));
    ::close(fd);
}

TEST_F(DemoServerTest, StopIsPromptWithHangingConnections) {
    auto hanging = std::make_unique<DemoServer>();
    ASSERT_TRUE(hanging->isRunning());
    hanging->setFault(Endpoint::Baidu, Fault::NeverAnswer);
    hanging->setFault(Endpoint::Google, Fault::SlowDrip);
    hanging->setFault(Endpoint::Soso, Fault::HugeBody);
    std::vector<int> fds;
    for (int i = 0; i < 4; ++i) {
        for (Endpoint e : {Endpoint::Baidu, Endpoint::Google, Endpoint::Soso}) {
            const int fd = ConnectLoopback(hanging->port(e));
            ASSERT_GE(fd, 0);
            SendRequest(fd, "/s?wd=site%3Aa.example");
            fds.push_back(fd);
        }
    }
    // An idle connection that never sends its request holds a thread too.
    fds.push_back(ConnectLoopback(hanging->port(Endpoint::Yahoo)));
    // Wait until every request has been read and every connection taken.
    for (int i = 0; i < 6000; ++i) {
        if (hanging->totalHits() >= 12 && hanging->openConnections() >= 13) break;
        ::usleep(10000);
    }
    ASSERT_EQ(hanging->hits(Endpoint::Baidu), 4);
    ASSERT_EQ(hanging->openConnections(), 13);
    char c;
    const ssize_t early = ::recv(fds[0], &c, 1, MSG_DONTWAIT);  // never-answer: nothing yet
    const int earlyError = errno;
    EXPECT_EQ(early, -1);
    EXPECT_EQ(earlyError, EAGAIN);

    hanging->stop();  // returns although every connection still hangs
    EXPECT_EQ(hanging->openConnections(), 0);
    EXPECT_FALSE(hanging->isRunning());
    // The never-answered connection is closed without one byte.
    RawAnswer rest;
    for (;;) {
        char buf[256];
        const ssize_t n = ::recv(fds[0], buf, sizeof buf, 0);
        if (n <= 0) break;
        rest.bytes.append(buf, n);
    }
    EXPECT_TRUE(rest.bytes.isEmpty());
    hanging.reset();
    for (int fd : fds) ::close(fd);
}

// ---------------------------------------------------------------- the program

TEST(DemoServerProgram, WritesEndpointsServesAndEndsOnSigterm) {
    const QString program = QStringLiteral(ORVEX_BIN_DIR "/orvex-demo-server");
    if (!QFile::exists(program)) GTEST_SKIP() << "orvex-demo-server is not built";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess p;
    p.start(program,
            {QStringLiteral("--write-endpoints"), dir.path(), QStringLiteral("--update-version"),
             QStringLiteral("9.0"), QStringLiteral("--fault"), QStringLiteral("bing=404")});
    ASSERT_TRUE(p.waitForStarted());
    QByteArray out;
    while (!out.contains("ready\n") && p.state() == QProcess::Running) {
        p.waitForReadyRead(1000);
        out += p.readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains("orvex-demo-server ready")) << out.toStdString();
    EXPECT_TRUE(out.contains("baidu"));
    EXPECT_TRUE(out.contains("(404)"));

    const Endpoints e = Endpoints::Load(dir.path());
    EXPECT_TRUE(e.host(Endpoint::Update).startsWith(QStringLiteral("127.0.0.1:")));
    EXPECT_TRUE(FetchGb2312(e.url(Endpoint::Update, QStringLiteral("/tamsel/shenji.txt")))
                    .startsWith(QStringLiteral("9.0\r\n")));
    EXPECT_TRUE(FetchUtf8(e.url(Endpoint::Bing, QStringLiteral("/search?q=site%3Aa.example")))
                    .contains(QStringLiteral("404")));
    EXPECT_EQ(
        ProbeCount(e.url(Endpoint::SogouRank, QStringLiteral("/sogourank.php?ur=")),
                   QStringLiteral("sogourank="), QString(), QString(), QStringLiteral("a.example")),
        QString::number(FiguresFor(QStringLiteral("a.example")).sogouRank));

    ::kill(pid_t(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
}

TEST(DemoServerProgram, RejectsUnknownOptionsAndModes) {
    const QString program = QStringLiteral(ORVEX_BIN_DIR "/orvex-demo-server");
    if (!QFile::exists(program)) GTEST_SKIP() << "orvex-demo-server is not built";
    for (const QStringList& args :
         {QStringList{QStringLiteral("--fault"), QStringLiteral("sometimes")},
          QStringList{QStringLiteral("--fault"), QStringLiteral("nosuch=404")},
          QStringList{QStringLiteral("--delay-ms"), QStringLiteral("soon")},
          QStringList{QStringLiteral("--bogus")}}) {
        QProcess p;
        p.start(program, args);
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 2) << args.join(QLatin1Char(' ')).toStdString();
    }
}

}  // namespace
