#pragma once
// The pages of the demo engine server: for every request the system makes (and the
// pages its links open in the browser) a page with the markers the probes look for.
// Every figure is derived from the domain alone, so every run, every port and every
// process shows the same figures for the same domain.
//
// Pure functions: no I/O, no state, safe on any thread at once.

#include <QByteArray>
#include <QString>
#include <array>
#include <string>
#include <vector>

#include "core/base/Endpoints.h"
#include "core/base/EngineTable.h"

namespace orvex::demo {

// The version the demo update file announces unless told otherwise: the program's own,
// so a demo start asks no update question.
inline const QString kDemoOwnVersion = QStringLiteral("8.8");

// What every page needs to know about the server that serves it.
struct DemoSite {
    std::array<QString, kEndpointCount> hosts;  // "127.0.0.1:PORT" by Endpoint
    QString updateVersion = kDemoOwnVersion;    // first line of /tamsel/shenji.txt
};

struct DemoResponse {
    int status = 200;
    QByteArray contentType;  // the Content-Type header
    QByteArray body;         // bytes as sent: GBK for gb2312 pages, UTF-8 otherwise
};

// The page endpoint answers for the request target (path and query exactly as sent,
// e.g. "/s?wd=site%3Aa.example&lm=7"). A target the endpoint does not know gives 404
// with a short page in the endpoint's character set.
DemoResponse DemoPage(Endpoint endpoint, const std::string& target, const DemoSite& site);

// The text every verification page of the demo server holds, beside the endpoint's
// built-in signatures (VerificationSignatures.h): for an endpoint without built-in
// ones, a user can name it in probes.ini's [blocked] section.
inline const QString kDemoVerificationText =
    QStringLiteral("orvex-demo 安全验证：请输入验证码后继续访问");

// The verification page (a captcha) an endpoint shows instead of its results: HTTP
// 200, in the endpoint's character set, with its built-in signatures and
// kDemoVerificationText, none of the markers of its probes.
DemoResponse VerificationPage(Endpoint endpoint);

// The short page that goes with a refusal (403, 429), in the endpoint's character set.
DemoResponse RefusalPage(Endpoint endpoint, int status);

// page as the endpoint would send it after changing its wording: the same figures,
// but none of the markers the system looks for (the update file becomes a web page).
DemoResponse ChangedPage(Endpoint endpoint, const DemoResponse& page);

// The character set a page of the endpoint declares: "gb2312", "UTF-8", "utf-8" or ""
// (the Sogou rank answer and the update file declare none).
QString DeclaredCharsetOf(Endpoint endpoint);

// One keyword entry of the Aizhan page.
struct DemoKeyword {
    QString word;
    int page = 1;  // Baidu result page and place on it
    int place = 1;
    qint64 results = 0;  // Baidu total for the keyword
    qint64 volume = 0;   // daily searches
    QString title;       // title of the ranking page
};

// The figures of one domain. The domain is compared lower-cased (engines do not care
// about case); hosts in result lines are printed lower-cased too.
struct DemoFigures {
    QString domain;  // lower-cased

    // Baidu
    qint64 baiduIndexed = 0;          // "site:" total
    qint64 baiduDay = 0;              // "&lm=1"; 0 means the page says nothing was found
    qint64 baiduWeek = 0;             // "&lm=7"
    qint64 baiduMonth = 0;            // "&lm=30"
    qint64 baiduBacklinks = 0;        // "domain:"
    bool baiduResultWording = false;  // prints only "找到相关结果"…"个"
    bool baiduFirstIsHome = true;     // first "site:" result links to the site root
    QString baiduFirstHost;           // host printed in the first result: D or www.D
    QString baiduSnapshot;            // "2011-2-24"
    QString siteTitle;

    // Google
    qint64 googleIndexed = 0;
    qint64 googleBacklinks = 0;
    qint64 googleDay = 0;  // 0: the day page prints no count
    qint64 googleWeek = 0;
    bool googleShortWording = false;  // day and week pages say "获得 " instead of "找到约 "
    bool googleFirstIsHome = true;
    QString googleFirstHost;  // host in the first cite line

    qint64 yahooIndexed = 0, yahooBacklinks = 0;
    qint64 sogouIndexed = 0, sogouBacklinks = 0;
    qint64 sosoIndexed = 0, sosoBacklinks = 0;
    qint64 bingIndexed = 0, bingBacklinks = 0;
    qint64 youdaoIndexed = 0, youdaoBacklinks = 0;
    qint64 so360Indexed = 0, so360Backlinks = 0;

    qint64 chinaRank = 0;
    qint64 alexaRank = 0;
    int pageRank = 0;
    int sogouRank = 0;

    // Aizhan
    int baiduWeight = 0;
    qint64 baiduTraffic = 0;
    QString aizhanSnapshot;
    std::vector<DemoKeyword> keywords;  // 0 to 20 entries; the page's count is their number
};

DemoFigures FiguresFor(const QString& domain);

// 1234567 -> "1,234,567"
QString GroupDigits(qint64 n);

// The slot values an overview query of domain shows against this server, exactly as
// the probes cut them (Baidu through its fallback where the page needs it), every slot
// asked (retired ones included).
SiteMetrics ExpectedOverview(const QString& domain);

}  // namespace orvex::demo
