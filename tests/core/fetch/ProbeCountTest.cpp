// The count probe: the pure cut and charset sniff as tables, a cross-check of the
// marker search against Qt's own, and the whole probe against a loopback server.

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <thread>

#include "core/base/TextCodec.h"
#include "core/fetch/BoundedValue.h"
#include "core/fetch/Fetch.h"
#include "core/fetch/ProbeCount.h"
#include "support/LoopbackServer.h"

namespace orvex {
namespace {

using test::LoopbackServer;

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

struct CutCase {
    const char* name;
    const char* page;
    const char* start;
    const char* end;
    const char* value;
};

class CutProbeValueTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutProbeValueTest, Cuts) {
    const CutCase& c = GetParam();
    EXPECT_EQ(CutProbeValue(U(c.page), U(c.start), U(c.end)), U(c.value));
}

INSTANTIATE_TEST_SUITE_P(
    Table, CutProbeValueTest,
    ::testing::Values(
        CutCase{"plain", "<p>找到相关网页约1234篇</p>", "找到相关网页约", "篇", "1234"},
        CutCase{"commas_removed", "结果(共1,234,567条)", "结果(共", "条", "1234567"},
        CutCase{"only_commas_differ", "a,b, c ,d", "a", "d", "b c "},
        CutCase{"markup_and_blanks_stay", "共 <b>12</b> 页 条", "共", "条", " <b>12</b> 页 "},
        CutCase{"start_missing", "nothing here", "找到", "条", "X"},
        CutCase{"empty_page", "", "找到", "条", "X"},
        CutCase{"case_sensitive", "Sogourank=5", "sogourank=", "", "X"},
        CutCase{"end_missing_rest_of_page", "找到1,2 and more", "找到", "条", "12 and more"},
        CutCase{"empty_end_rest_of_page", "sogourank=7,0\n", "sogourank=", "", "70\n"},
        CutCase{"second_start_bounds", "找到12条 ... 找到34条", "找到", "条", "12"},
        CutCase{"end_only_after_second_start", "找到12 找到34条", "找到", "条", "12 "},
        CutCase{"empty_end_bounded_by_second_start", "k=1,2k=3", "k=", "", "12"},
        CutCase{"start_twice_in_a_row", "找到找到12条", "找到", "条", "X"},
        CutCase{"start_ends_page", "abc找到", "找到", "条", "X"},
        CutCase{"end_right_after_start", "找到条", "找到", "条", ""},
        CutCase{"only_a_comma", "找到,条", "找到", "条", ""},
        CutCase{"end_before_start_is_ignored", "条 找到9条", "找到", "条", "9"},
        CutCase{"overlapping_start", "aaab", "aa", "", "ab"},
        CutCase{"quote_in_marker", "<span class=\"_font_y2\">42<", "_font_y2\">", "<", "42"}),
    [](const ::testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

struct CharsetCase {
    const char* name;
    const char* page;
    std::optional<const char*> declared;
};

class DeclaredCharsetTest : public ::testing::TestWithParam<CharsetCase> {};

TEST_P(DeclaredCharsetTest, Reads) {
    const CharsetCase& c = GetParam();
    const std::optional<QString> got = DeclaredCharset(U(c.page));
    if (!c.declared) {
        EXPECT_EQ(got, std::nullopt);
    } else {
        EXPECT_EQ(got, std::optional<QString>(U(*c.declared)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, DeclaredCharsetTest,
    ::testing::Values(
        CharsetCase{"gb2312", "<meta content=\"text/html; charset=gb2312\">", "gb2312"},
        CharsetCase{"utf8", "<meta content=\"text/html; charset=utf-8\" />", "utf-8"},
        CharsetCase{"quote_first_is_empty_name", "<meta charset=\"gb2312\">", ""},
        CharsetCase{"none", "<html>no declaration</html>", std::nullopt},
        CharsetCase{"at_the_very_end", "<meta charset=", std::nullopt},
        CharsetCase{"twice_in_a_row", "charset=charset=gb2312\"", std::nullopt},
        CharsetCase{"no_quote_to_end", "charset=gb2312>", "gb2312>"},
        CharsetCase{"no_quote_before_second", "charset=gbk> x charset=utf-8\"", "gbk> x "},
        CharsetCase{"quote_after_second_ignored", "charset=ab charset=\"", "ab "},
        CharsetCase{"first_wins", "charset=gbk\" charset=gb2312\"", "gbk"},
        CharsetCase{"capitals_kept", "charset=GB2312\"", "GB2312"}),
    [](const ::testing::TestParamInfo<CharsetCase>& info) { return std::string(info.param.name); });

TEST(CutProbeValueBoundTest, AValueOfMegabytesIsBounded) {
    // A start marker and no end marker: three megabytes would be the value.
    const QString tail = QStringLiteral("1,2").repeated(1024 * 1024);
    const QString value = CutProbeValue(U("找到") + tail, U("找到"), U("条"));
    EXPECT_EQ(value.size(), kMaxValueLength + 1);
    EXPECT_EQ(value, QStringLiteral("12").repeated(kMaxValueLength / 2) + U("…"));
    // Commas do not count: 256 characters once they are gone stay whole.
    const QString exact = QStringLiteral("1,2").repeated(kMaxValueLength / 2);
    EXPECT_EQ(CutProbeValue(U("找到") + exact + U("条"), U("找到"), U("条")),
              QStringLiteral("12").repeated(kMaxValueLength / 2));
}

// The reference cut, built on Qt's own search; the product's search is its own code
// (SIMD with a linear fallback), so random pages over a tiny alphabet, which put
// partial matches and block boundaries everywhere, must agree with it.
QString ReferenceCut(const QString& page, const QString& start, const QString& end) {
    const qsizetype s = page.indexOf(start);
    if (s < 0) return QStringLiteral("X");
    const qsizetype from = s + start.size();
    qsizetype to = page.indexOf(start, from);
    if (to < 0) to = page.size();
    if (to == from) return QStringLiteral("X");
    QString seg = page.mid(from, to - from);
    if (!end.isEmpty()) {
        const qsizetype e = seg.indexOf(end);
        if (e >= 0) seg.truncate(e);
    }
    seg.remove(QLatin1Char(','));
    return seg;
}

TEST(CutProbeValueSearchTest, AgreesWithQtSearchOnRandomPages) {
    std::mt19937 rng(20110225);
    const QString alphabet = QStringLiteral("ab,中");
    auto randomText = [&](int maxLen) {
        QString t;
        const int n = std::uniform_int_distribution<int>(0, maxLen)(rng);
        for (int i = 0; i < n; ++i) t += alphabet[std::uniform_int_distribution<int>(0, 3)(rng)];
        return t;
    };
    for (int round = 0; round < 4000; ++round) {
        const QString page = randomText(round % 10 == 0 ? 600 : 90);
        QString start = randomText(6);
        if (start.isEmpty()) start = QStringLiteral("a");
        const QString end = randomText(3);
        ASSERT_EQ(CutProbeValue(page, start, end), ReferenceCut(page, start, end))
            << "page=" << page.toStdString() << " start=" << start.toStdString()
            << " end=" << end.toStdString();
    }
}

TEST(CutProbeValueSearchTest, PathologicalPagesStayCorrect) {
    // Every position matches the marker's first and last character but the marker only
    // stands at the very end: the search must not go quadratic, nor miss it.
    const QString marker =
        QStringLiteral("a").repeated(200) + QStringLiteral("b") + QStringLiteral("a").repeated(200);
    QString page = QStringLiteral("a").repeated(300000);
    page += marker + QStringLiteral("1,5");
    EXPECT_EQ(CutProbeValue(page, marker, QString()), QStringLiteral("15"));
    EXPECT_EQ(CutProbeValue(QStringLiteral("a").repeated(300000), marker, QString()),
              QStringLiteral("X"));
    // Markers longer than the page, and at each end of it.
    EXPECT_EQ(CutProbeValue(QStringLiteral("ab"), QStringLiteral("abc"), QString()),
              QStringLiteral("X"));
    EXPECT_EQ(CutProbeValue(QStringLiteral("x").repeated(1000) + QStringLiteral("k=9"),
                            QStringLiteral("k="), QString()),
              QStringLiteral("9"));
}

// ProbeCount against a server: which decoding, which value, and always one request.
struct ProbeCase {
    const char* name;
    QByteArray body;
    const char* value;
};

QByteArray Gbk(const char* utf8) { return EncodeGbk(U(utf8)); }
QByteArray Utf8(const char* utf8) { return QByteArray(utf8); }

// The value 约一百 is printed in the page's own encoding; decoded with the other
// table it comes out as different text, so the value shows which decoder read it.
const char* const kValue = "约一百";
QString MisreadAsUtf8(const char* utf8) { return DecodeUtf8(Gbk(utf8)); }

class ProbeCountTest : public ::testing::TestWithParam<ProbeCase> {
protected:
    void TearDown() override { SetFetchTimeoutMs(0); }
    // ProbeCount runs on a thread that ends, so its connection closes at once.
    QString Probe(const QString& domain, const char* start = "共", const char* end = "条") {
        QString value;
        std::thread t([&] {
            value = ProbeCount(m_server.url(QStringLiteral("/s?wd=site%3A")), U(start), U(end),
                               QString(), domain);
        });
        t.join();
        return value;
    }
    LoopbackServer m_server;
};

TEST_P(ProbeCountTest, ReadsTheDeclaredCharsetFromOneRequest) {
    const ProbeCase& c = GetParam();
    m_server.page("/s?wd=site%3Aa.example", c.body);
    EXPECT_EQ(Probe(QStringLiteral("a.example")), U(c.value));
    EXPECT_EQ(m_server.hits("/s?wd=site%3Aa.example"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProbeCountTest,
    ::testing::Values(
        ProbeCase{"gb2312_as_gbk", Gbk("<meta charset=gb2312\">共约一百条"), kValue},
        ProbeCase{"utf8_again_as_utf8", Utf8("<meta charset=utf-8\">共约一百条"), kValue},
        ProbeCase{"none_as_gbk", Gbk("<p>共约一百条</p>"), kValue},
        ProbeCase{"thousands_separators", Gbk("共12,345,678条"), "12345678"},
        ProbeCase{"missing_end_marker", Gbk("<meta charset=gb2312\">共1,2 项"), "12 项"},
        ProbeCase{"second_start_bounds", Gbk("共3条 共4条"), "3"},
        ProbeCase{"start_missing", Gbk("<p>nothing</p>"), "X"},
        ProbeCase{"empty_body", QByteArray(), "X"},
        ProbeCase{"declaration_at_end", Gbk("共约一百条 charset="), kValue}),
    [](const ::testing::TestParamInfo<ProbeCase>& info) { return std::string(info.param.name); });

TEST_F(ProbeCountTest, OtherDeclaredNamesLeadToUtf8) {
    // gb2312 only in exactly this spelling reads as gb2312; the name in quotes right
    // after "charset=" is the empty name. Each page is in GBK, so UTF-8 misreads it.
    // ASCII markers, so that they are found whichever table reads the page.
    const std::vector<std::string> pages = {"<meta charset=\"gb2312\"><b>约一百</b>",
                                            "<meta charset=GB2312\"><b>约一百</b>",
                                            "<meta charset=gbk\"><b>约一百</b>"};
    for (size_t i = 0; i < pages.size(); ++i) {
        const std::string target = "/s?wd=site%3Ad" + std::to_string(i);
        m_server.page(target, Gbk(pages[i].c_str()));
        EXPECT_EQ(Probe(QStringLiteral("d%1").arg(i), "<b>", "</b>"), MisreadAsUtf8(kValue))
            << pages[i];
        EXPECT_EQ(m_server.hits(target), 1) << pages[i];
    }
}

// The overview's reading of a result page: the page's own charset, else UTF-8 when the
// bytes are UTF-8, else the charset of the HTTP header, else GBK.
TEST(ResultPageCharset, ThePageTheBytesTheHeaderThenGbk) {
    const QString text = U("<p>找到约 5,004 条结果</p>");
    const struct {
        const char* name;
        QByteArray body;
        const char* header;
        const char* used;
        bool readRight;
    } cases[] = {
        {"gbk_named_only_in_the_header", Gbk("<p>找到约 5,004 条结果</p>"), "GBK", "GBK", true},
        {"gb2312_in_the_header", Gbk("<p>找到约 5,004 条结果</p>"), "gb2312", "gb2312", true},
        {"gbk_named_nowhere", Gbk("<p>找到约 5,004 条结果</p>"), "", "GBK", true},
        {"utf8_bytes_whatever_the_header", Utf8("<p>找到约 5,004 条结果</p>"), "GBK", "UTF-8",
         true},
        {"the_page_names_gbk_in_quotes", Gbk("<meta charset=\"gbk\"><p>找到约 5,004 条结果</p>"),
         "utf-8", "gbk", true},
        {"the_page_names_gb2312",
         Gbk("<meta content=\"text/html; charset=gb2312\"><p>找到约 5,004 条结果</p>"), "",
         "gb2312", true},
        {"the_page_names_utf8", Utf8("<meta charset=utf-8><p>找到约 5,004 条结果</p>"), "GBK",
         "utf-8", true},
        {"the_header_says_utf8_of_gbk_bytes", Gbk("<p>找到约 5,004 条结果</p>"), "utf-8", "utf-8",
         false},
        // 😀 is four bytes in GB18030, beyond the GBK table.
        {"gb18030_beyond_gbk",
         QByteArray("<meta charset=GB18030>\x94\x39\xfc\x36") + Gbk("<p>找到约 5,004 条结果</p>"),
         "", "GB18030", true},
    };
    for (const auto& c : cases) {
        QString used;
        const QString page =
            DecodeResultPage(c.body, QString::fromLatin1(c.header), nullptr, &used);
        EXPECT_EQ(used, QString::fromLatin1(c.used)) << c.name;
        EXPECT_EQ(page.contains(text), c.readRight) << c.name;
        if (QLatin1String(c.name) == QLatin1String("gb18030_beyond_gbk"))
            EXPECT_TRUE(page.contains(U("😀")));
    }
}

TEST_F(ProbeCountTest, TheFirstAnswerIsTheOneRead) {
    // A server that would answer a second request differently: the value comes from
    // the first answer, read again in the character set it declares.
    std::atomic<int> calls{0};
    m_server.handle("/s?wd=site%3Ac.example", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(++calls == 1 ? "charset=utf-8\" 共1条" : "共2条", "text/html");
    });
    EXPECT_EQ(Probe(QStringLiteral("c.example")), QStringLiteral("1"));
    EXPECT_EQ(calls.load(), 1);
}

TEST_F(ProbeCountTest, ErrorPageBodyIsCutLikeAnyOther) {
    m_server.page("/s?wd=site%3Ab.example", Gbk("共7条"), 404);
    EXPECT_EQ(Probe(QStringLiteral("b.example")), QStringLiteral("7"));
}

TEST_F(ProbeCountTest, UnreachableHostGivesX) {
    const QString prefix =
        QStringLiteral("http://127.0.0.1:%1/s?wd=").arg(test::UnusedLoopbackPort());
    QString value;
    std::thread t([&] {
        value = ProbeCount(prefix, U("共"), U("条"), QString(), QStringLiteral("a.example"));
    });
    t.join();
    EXPECT_EQ(value, QStringLiteral("X"));
}

TEST_F(ProbeCountTest, TimeoutGivesX) {
    SetFetchTimeoutMs(150);
    // Shared with the server's thread, which may still be in the handler when the test
    // has ended.
    auto release = std::make_shared<std::atomic<bool>>(false);
    m_server.handle("/s?wd=site%3Aslow.example",
                    [release](const httplib::Request&, httplib::Response& res) {
                        for (int i = 0; i < 300 && !*release; ++i)
                            std::this_thread::sleep_for(std::chrono::milliseconds(10));
                        res.set_content("共1条", "text/html");
                    });
    EXPECT_EQ(Probe(QStringLiteral("slow.example")), QStringLiteral("X"));
    *release = true;
}

TEST_F(ProbeCountTest, SuffixFollowsTheDomain) {
    m_server.page("/s?wd=site%3Aa.example&pn=10", Gbk("共5条"));
    QString value;
    std::thread t([&] {
        value = ProbeCount(m_server.url(QStringLiteral("/s?wd=site%3A")), U("共"), U("条"),
                           QStringLiteral("&pn=10"), QStringLiteral("a.example"));
    });
    t.join();
    EXPECT_EQ(value, QStringLiteral("5"));
}

TEST_F(ProbeCountTest, OddDomainsGiveXAndNeverAnotherRequest) {
    // The page for the bare prefix carries a value: a domain that got cut off (at a NUL,
    // say) would wrongly read it.
    m_server.page("/s?wd=site%3A", Gbk("共666条"));
    m_server.page("/s?wd=site%3Aa", Gbk("共666条"));
    const QString odd[] = {
        QStringLiteral("a b.example"),
        QStringLiteral("中文.example"),
        QStringLiteral("a").repeated(10000),
        QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b")),
        QStringLiteral("a\r\nX-Injected: 1"),
        QStringLiteral("a\tb"),
        QStringLiteral("a\x7f"),
    };
    for (const QString& domain : odd)
        EXPECT_EQ(Probe(domain), QStringLiteral("X")) << domain.left(40).toStdString();
    EXPECT_EQ(m_server.hits("/s?wd=site%3A"), 0);
    EXPECT_EQ(m_server.hits("/s?wd=site%3Aa"), 0);
}

}  // namespace
}  // namespace orvex
