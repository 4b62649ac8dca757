#include "DemoPages.h"

#include <QDate>
#include <QStringDecoder>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

#include "core/base/TextCodec.h"
#include "core/probes/VerificationSignatures.h"

namespace orvex::demo {

namespace {

// ---------------------------------------------------------------- figures

// FNV-1a: stable across runs, processes and platforms (std::hash is not).
std::uint64_t Fnv1a(const QByteArray& bytes) {
    std::uint64_t h = 14695981039346656037ull;
    for (char c : bytes) {
        h ^= std::uint8_t(c);
        h *= 1099511628211ull;
    }
    return h;
}

// splitmix64: a fixed sequence of draws per domain.
class Draws {
public:
    explicit Draws(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double unit() { return double(next() >> 11) / double(1ull << 53); }  // [0, 1)
    double between(double lo, double hi) { return lo + (hi - lo) * unit(); }
    int upTo(int n) { return int(next() % std::uint64_t(n)); }  // 0 .. n-1
    bool oneIn(int n) { return upTo(n) == 0; }

private:
    std::uint64_t m_state;
};

qint64 AtLeast(double v, qint64 floor) { return std::max<qint64>(floor, qint64(std::llround(v))); }

QString StripWww(const QString& domain) {
    return domain.startsWith(QStringLiteral("www.")) ? domain.mid(4) : domain;
}

// A name as registered: "example.com", "example.com.cn"; not "www.…" and no sub-domain.
bool IsRegisteredName(const QString& domain) {
    static const QStringList secondLevel = {
        QStringLiteral("com.cn"), QStringLiteral("net.cn"), QStringLiteral("org.cn"),
        QStringLiteral("gov.cn"), QStringLiteral("edu.cn"), QStringLiteral("com.hk"),
        QStringLiteral("com.tw"), QStringLiteral("co.uk"),
    };
    if (domain.startsWith(QStringLiteral("www."))) return false;
    const QStringList labels = domain.split(QLatin1Char('.'));
    if (labels.size() == 2) return !labels[0].isEmpty() && !labels[1].isEmpty();
    if (labels.size() == 3)
        return secondLevel.contains(labels[1] + QLatin1Char('.') + labels[2]) &&
               !labels[0].isEmpty();
    return false;
}

// The first label of the host, as a site would call itself.
QString SiteName(const QString& domain) {
    const QString base = StripWww(domain);
    const QString name = base.section(QLatin1Char('.'), 0, 0);
    if (name.isEmpty()) return QStringLiteral("示例");
    return name.left(1).toUpper() + name.mid(1);
}

const QStringList& KeywordSuffixes() {
    static const QStringList list = {
        QStringLiteral("官网"),   QStringLiteral("下载"),     QStringLiteral("论坛"),
        QStringLiteral("怎么样"), QStringLiteral("官方网站"), QStringLiteral("客服电话"),
        QStringLiteral("登录"),   QStringLiteral("注册"),     QStringLiteral("是什么"),
        QStringLiteral("免费"),   QStringLiteral("教程"),     QStringLiteral("价格"),
        QStringLiteral("招聘"),   QStringLiteral("地址"),     QStringLiteral("新闻"),
        QStringLiteral("视频"),   QStringLiteral("图片"),     QStringLiteral("入口"),
        QStringLiteral("手机版"), QStringLiteral("排行榜"),   QStringLiteral("攻略"),
    };
    return list;
}

QString SnapshotDate(Draws& d) {
    // Dates of the program's own era; the short form without leading zeros.
    const QDate date = QDate(2011, 1, 1).addDays(d.upTo(365));
    return QString::number(date.year()) + QLatin1Char('-') + QString::number(date.month()) +
           QLatin1Char('-') + QString::number(date.day());
}

// ---------------------------------------------------------------- text helpers

QString Esc(const QString& text) { return text.toHtmlEscaped(); }

QString Num(qint64 n) { return GroupDigits(n); }

QString Plain(qint64 n) { return QString::number(n); }

// %XX decoded; '+' stays '+' unless plusIsSpace (form fields sent by a browser).
QByteArray PercentDecode(const std::string& raw, bool plusIsSpace) {
    QByteArray out;
    out.reserve(qsizetype(raw.size()));
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '%' && i + 2 < raw.size()) {
            const int hi = hex(raw[i + 1]);
            const int lo = hex(raw[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.append(char(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.append(plusIsSpace && c == '+' ? ' ' : c);
    }
    return out;
}

// The system sends UTF-8; a browser following a link of a gb2312 page sends GBK.
QString BytesAsText(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return text;
    return DecodeGbk(bytes);
}

struct Target {
    std::string path;                                        // before '?'
    std::vector<std::pair<std::string, std::string>> query;  // raw pieces, in order
};

Target ParseTarget(const std::string& target) {
    Target t;
    std::string rest = target;
    if (auto hash = rest.find('#'); hash != std::string::npos) rest.resize(hash);
    const auto q = rest.find('?');
    t.path = rest.substr(0, q);
    if (q == std::string::npos) return t;
    std::string query = rest.substr(q + 1);
    std::size_t start = 0;
    while (start <= query.size()) {
        std::size_t amp = query.find('&', start);
        if (amp == std::string::npos) amp = query.size();
        const std::string piece = query.substr(start, amp - start);
        if (!piece.empty()) {
            const auto eq = piece.find('=');
            if (eq == std::string::npos)
                t.query.emplace_back(piece, std::string());
            else
                t.query.emplace_back(piece.substr(0, eq), piece.substr(eq + 1));
        }
        start = amp + 1;
    }
    return t;
}

std::optional<QString> Param(const Target& t, const char* key) {
    for (const auto& [k, v] : t.query)
        if (k == key) return BytesAsText(PercentDecode(v, true));
    return std::nullopt;
}

// A domain as the engines take it: no scheme, no trailing slash, lower case.
QString NormalDomain(QString domain) {
    domain = domain.trimmed();
    if (domain.startsWith(QStringLiteral("http://"))) domain = domain.mid(7);
    while (domain.endsWith(QLatin1Char('/'))) domain.chop(1);
    return domain.toLower();
}

// "site:a.example" -> {"site", "a.example"}; a query without an operator has op "".
std::pair<QString, QString> SplitOperator(const QString& q) {
    static const QStringList ops = {QStringLiteral("site"), QStringLiteral("link"),
                                    QStringLiteral("domain"), QStringLiteral("inlink")};
    for (const QString& op : ops) {
        const QString head = op + QLatin1Char(':');
        if (q.startsWith(head)) return {op, q.mid(head.size())};
    }
    return {QString(), q};
}

// ---------------------------------------------------------------- responses

DemoResponse Gb2312Html(const QString& html, int status = 200) {
    return {status, QByteArrayLiteral("text/html; charset=gb2312"), EncodeGbk(html)};
}
DemoResponse Utf8Html(const QString& html, int status = 200) {
    return {status, QByteArrayLiteral("text/html; charset=utf-8"), html.toUtf8()};
}
DemoResponse Html(Endpoint e, const QString& html, int status = 200) {
    return DeclaredCharsetOf(e) == QStringLiteral("gb2312") || DeclaredCharsetOf(e).isEmpty()
               ? Gb2312Html(html, status)
               : Utf8Html(html, status);
}

QString MetaFor(Endpoint e) {
    const QString cs = DeclaredCharsetOf(e);
    if (e == Endpoint::Youdao) return QStringLiteral("<meta charset=\"utf-8\">");
    if (cs.isEmpty()) return {};
    return QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=") + cs +
           QStringLiteral("\">");
}

DemoResponse NotFoundPage(Endpoint e, const std::string& target) {
    const QString path = Esc(QString::fromUtf8(target.c_str()));
    return Html(e,
                QStringLiteral("<html><head>") + MetaFor(e) +
                    QStringLiteral("<title>404 页面不存在</title></head><body><h1>404</h1>"
                                   "<p>演示服务器上没有这个页面：") +
                    path + QStringLiteral("</p></body></html>\n"),
                404);
}

// One result of a result list.
struct Hit {
    QString url;  // full link
    QString title;
    QString shown;  // the address line under the abstract
    QString date;
};

// The abstract under a result names its title; it never holds a "/ ", which the detail
// query would take for the start of the snapshot line.
QString Abstract(const QString& subject, int i) {
    static const QStringList lines = {
        QStringLiteral("欢迎访问本站，这里有最新的资讯、实用的工具和丰富的资源下载"),
        QStringLiteral("本站提供专业的服务与及时的行业动态，每日更新"),
        QStringLiteral("网站介绍、联系方式、常见问题解答和用户交流社区"),
        QStringLiteral("热门文章推荐：新手入门、经验分享、案例分析与技术专题"),
    };
    return Esc(subject) + QStringLiteral(" ") + lines[i % lines.size()] + QStringLiteral("。");
}

std::vector<Hit> SiteHits(const DemoFigures& f, qint64 count, bool firstIsHome) {
    static const char* paths[] = {"news/",       "about.html",      "bbs/",      "help/faq.html",
                                  "list-2.html", "article/12.html", "download/", "contact.html",
                                  "tags/",       "sitemap.html"};
    std::vector<Hit> hits;
    const int n = int(std::min<qint64>(count, 10));
    const QString host = f.baiduFirstHost;
    Draws d(Fnv1a(f.domain.toUtf8()) ^ 0x51u);
    for (int i = 0; i < n; ++i) {
        Hit h;
        if (i == 0 && firstIsHome) {
            h.url = QStringLiteral("http://") + host + QLatin1Char('/');
            h.title = f.siteTitle;
            h.shown = host + QLatin1Char('/');
            h.date = f.baiduSnapshot;
        } else {
            const QString path = QString::fromLatin1(paths[i % 10]);
            h.url = QStringLiteral("http://") + host + QLatin1Char('/') + path;
            h.title = SiteName(f.domain) + QStringLiteral("文章第") + QString::number(i + 1) +
                      QStringLiteral("篇_") + f.siteTitle;
            h.shown = host + QLatin1Char('/') + path;
            h.date = i == 0 ? f.baiduSnapshot : SnapshotDate(d);
        }
        hits.push_back(h);
    }
    return hits;
}

std::vector<Hit> ForeignHits(const QString& about, qint64 count, std::uint64_t seed) {
    std::vector<Hit> hits;
    Draws d(seed);
    const int n = int(std::min<qint64>(count, 10));
    for (int i = 0; i < n; ++i) {
        const QString host = QStringLiteral("www.friend") + QString::number(100 + d.upTo(900)) +
                             QStringLiteral(".example");
        Hit h;
        h.url = QStringLiteral("http://") + host + QStringLiteral("/links/") +
                QString::number(i + 1) + QStringLiteral(".html");
        h.title = QStringLiteral("友情链接 - 推荐 ") + about;
        h.shown =
            host + QStringLiteral("/links/") + QString::number(i + 1) + QStringLiteral(".html");
        h.date = SnapshotDate(d);
        hits.push_back(h);
    }
    return hits;
}

// ---------------------------------------------------------------- Baidu

QString BaiduHead(const QString& query) {
    return QStringLiteral(
               "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html><head>\n"
               "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">\n"
               "<title>百度搜索_") +
           Esc(query) +
           QStringLiteral(
               "</title>\n<style>body{font-size:13px} .nums{color:#666} .m{color:#666}</style>\n"
               "</head><body>\n<div id=\"head\"><form name=\"f\" action=\"/s\">"
               "<a href=\"/\">百度首页</a> "
               "<input name=\"wd\" id=\"kw\" size=\"42\" maxlength=\"100\" value=\"") +
           Esc(query) +
           QStringLiteral("\"><input type=\"submit\" id=\"su\" value=\"百度一下\"></form></div>\n");
}

QString BaiduResults(const std::vector<Hit>& hits) {
    QString html;
    int id = 1;
    for (const Hit& h : hits) {
        html +=
            QStringLiteral("<table cellpadding=\"0\" cellspacing=\"0\" class=\"result\" id=\"") +
            QString::number(id) +
            QStringLiteral(
                "\"><tr><td class=f>\n<h3 class=\"t\"><a onmousedown=\"return c({"
                "'fm':'as','F':'778317EA','F1':'9D73F1E4','T':'1298537232',"
                "'title':this.innerHTML,'url':this.href,'p1':") +
            QString::number(id) + QStringLiteral(",'y':'FFDFBFBF'})\" href=\"") + Esc(h.url) +
            QStringLiteral("\" target=\"_blank\">") + Esc(h.title) +
            QStringLiteral("</a></h3>\n<font size=-1>") + Abstract(h.title, id) +
            QStringLiteral("<br><font color=#008000>") + Esc(h.shown) + QLatin1Char(' ') + h.date +
            QStringLiteral(" </font> - <a href=\"/c?m=demo&amp;p=") + QString::number(id) +
            QStringLiteral(
                "\" target=\"_blank\" class=\"m\">百度快照</a><br></font>\n"
                "</td></tr></table><br>\n");
        ++id;
    }
    return html;
}

QString BaiduCount(qint64 count, bool resultWording, std::uint64_t seed) {
    if (resultWording)
        return QStringLiteral("<div class=\"nums\">百度为您找到相关结果") + Num(count) +
               QStringLiteral("个</div>\n");
    return QStringLiteral("<p class=\"nums\" id=\"page_info\">百度一下，找到相关网页") +
           Num(count) + QStringLiteral("篇，用时0.") + QString::number(100 + seed % 900) +
           QStringLiteral("秒</p>\n");
}

QString BaiduNothing(const QString& query) {
    return QStringLiteral("<div id=\"noresult\"><p>抱歉，没有找到与“<em>") + Esc(query) +
           QStringLiteral("</em>”相关的网页。</p></div>\n");
}

QString BaiduFoot() {
    return QStringLiteral(
        "<p id=\"page\"><strong>1</strong> <a href=\"#\">2</a> <a href=\"#\">3</a> "
        "<a href=\"#\">下一页&gt;</a></p>\n"
        "<div id=\"ft\">&copy;2011 Baidu 演示页面</div>\n</body></html>\n");
}

DemoResponse BaiduPage(const Target& t, const std::string& raw) {
    const std::optional<QString> wd = Param(t, "wd");
    if (t.path == "/" && !wd) {
        return Gb2312Html(
            QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                           "charset=gb2312\"><title>百度一下，你就知道</title></head><body>"
                           "<form action=\"/s\"><input name=\"wd\" size=\"42\"><input "
                           "type=\"submit\" value=\"百度一下\"></form></body></html>\n"));
    }
    if (t.path != "/s" || !wd) return NotFoundPage(Endpoint::Baidu, raw);

    const auto [op, rest] = SplitOperator(*wd);
    const std::uint64_t seed = Fnv1a(wd->toUtf8());
    QString html = BaiduHead(*wd);
    if (op == QStringLiteral("site")) {
        const DemoFigures f = FiguresFor(rest);
        const std::optional<QString> lm = Param(t, "lm");
        qint64 count = f.baiduIndexed;
        if (lm == QStringLiteral("1"))
            count = f.baiduDay;
        else if (lm == QStringLiteral("7"))
            count = f.baiduWeek;
        else if (lm == QStringLiteral("30"))
            count = f.baiduMonth;
        if (count <= 0) {
            html += BaiduNothing(*wd);
        } else {
            html += BaiduCount(count, f.baiduResultWording, seed);
            html += BaiduResults(SiteHits(f, count, f.baiduFirstIsHome || lm.has_value()));
        }
    } else if (op == QStringLiteral("domain")) {
        const DemoFigures f = FiguresFor(rest);
        html += BaiduCount(f.baiduBacklinks, f.baiduResultWording, seed);
        html += BaiduResults(ForeignHits(f.domain, f.baiduBacklinks, seed));
    } else {
        // A plain search: the link of the ChinaRank value and the keywords of the
        // weight window open these.
        Draws d(seed);
        const qint64 count = AtLeast(std::pow(10.0, d.between(3.0, 8.0)), 1);
        html += BaiduCount(count, false, seed);
        html += BaiduResults(ForeignHits(*wd, count, seed));
    }
    html += BaiduFoot();
    return Gb2312Html(html);
}

// ---------------------------------------------------------------- Google

QString GoogleHead(const QString& query) {
    return QStringLiteral(
               "<!doctype html><html><head><meta http-equiv=\"content-type\" "
               "content=\"text/html; charset=UTF-8\"><title>") +
           Esc(query) +
           QStringLiteral(
               " - Google 搜索</title></head><body>\n<div id=\"gbar\"><nobr><b>网页</b> "
               "<a href=\"/imghp?hl=zh-CN\">图片</a> <a href=\"/videohp?hl=zh-CN\">视频</a> "
               "<a href=\"/maps?hl=zh-CN\">地图</a></nobr></div>\n"
               "<form action=\"/search\" name=\"gs\"><input type=\"hidden\" name=\"hl\" "
               "value=\"zh-CN\"><input name=\"q\" size=\"41\" value=\"") +
           Esc(query) + QStringLiteral("\"><input type=\"submit\" value=\"Google 搜索\"></form>\n");
}

QString GoogleResults(const std::vector<Hit>& hits) {
    QString html = QStringLiteral("<div id=\"ires\"><ol>\n");
    for (const Hit& h : hits) {
        const QString& cite = h.shown;
        html += QStringLiteral("<li class=\"g\"><h3 class=\"r\"><a href=\"") + Esc(h.url) +
                QStringLiteral("\" class=\"l\">") + Esc(h.title) +
                QStringLiteral("</a></h3><div class=\"s\">") + Abstract(h.title, 2) +
                QStringLiteral("<br><div><cite>") + Esc(cite) +
                QStringLiteral(
                    "</cite><span class=\"gl\"> - <a href=\"/search?q=cache:demo\">"
                    "网页快照</a></span></div></div></li>\n");
    }
    return html + QStringLiteral("</ol></div>\n");
}

QString GoogleStats(qint64 count, bool shortWording, std::uint64_t seed) {
    return QStringLiteral("<div id=\"resultStats\">") +
           (shortWording ? QStringLiteral("获得 ") : QStringLiteral("找到约 ")) + Num(count) +
           QStringLiteral(" 条结果<nobr>（用时 0.") + QString::number(10 + seed % 90) +
           QStringLiteral(" 秒）</nobr></div>\n");
}

DemoResponse GooglePage(const Target& t, const std::string& raw) {
    const std::optional<QString> q = Param(t, "q");
    if (t.path == "/" && !q) {
        return Utf8Html(QStringLiteral(
            "<!doctype html><html><head><meta http-equiv=\"content-type\" content=\"text/html; "
            "charset=UTF-8\"><title>Google</title></head><body><form action=\"/search\">"
            "<input type=\"hidden\" name=\"hl\" value=\"zh-CN\"><input name=\"q\" size=\"41\">"
            "<input type=\"submit\" value=\"Google 搜索\"></form></body></html>\n"));
    }
    if (t.path != "/search" || !q) return NotFoundPage(Endpoint::Google, raw);

    const auto [op, rest] = SplitOperator(*q);
    const std::uint64_t seed = Fnv1a(q->toUtf8());
    const std::optional<QString> tbs = Param(t, "tbs");
    QString html = GoogleHead(*q);
    const DemoFigures f = FiguresFor(rest);
    if (op == QStringLiteral("site")) {
        qint64 count = f.googleIndexed;
        bool shortWording = false;
        if (tbs == QStringLiteral("qdr:d")) {
            count = f.googleDay;
            shortWording = f.googleShortWording;
        } else if (tbs == QStringLiteral("qdr:w")) {
            count = f.googleWeek;
            shortWording = f.googleShortWording;
        }
        if (count <= 0) {
            // Google prints no count for a handful of pages, only the hits.
            html += QStringLiteral("<div id=\"resultStats\"></div>\n<p>找不到和您的查询“<b>") +
                    Esc(*q) + QStringLiteral("</b>”相符的更多网页。</p>\n");
        } else {
            html += GoogleStats(count, shortWording, seed);
            std::vector<Hit> hits = SiteHits(f, count, true);
            if (!f.googleFirstIsHome && !hits.empty()) {
                // A forum on a sub-domain outranks the home page: the cite line names
                // a host that is neither the domain nor www. + domain.
                const QString base = StripWww(f.domain);
                const QString bbs =
                    (base.startsWith(QStringLiteral("bbs.")) ? QStringLiteral("club.")
                                                             : QStringLiteral("bbs.")) +
                    base;
                hits[0].url = QStringLiteral("http://") + bbs + QStringLiteral("/forum.php");
                hits[0].title = SiteName(f.domain) + QStringLiteral("论坛 - 首页");
                hits[0].shown = bbs + QStringLiteral("/forum.php");
            }
            html += GoogleResults(hits);
        }
    } else if (op == QStringLiteral("link")) {
        html += GoogleStats(f.googleBacklinks, false, seed);
        html += GoogleResults(ForeignHits(f.domain, f.googleBacklinks, seed));
    } else {
        Draws d(seed);
        const qint64 count = AtLeast(std::pow(10.0, d.between(3.0, 8.0)), 1);
        html += GoogleStats(count, false, seed);
        html += GoogleResults(ForeignHits(*q, count, seed));
    }
    html += QStringLiteral("<div id=\"foot\">&copy;2011 Google 演示页面</div></body></html>\n");
    return Utf8Html(html);
}

// ---------------------------------------------------------------- the other engines

// The result page skeleton of an engine with one count line and a list of hits.
QString SimpleResultPage(Endpoint e, const QString& brand, const QString& query,
                         const QString& formAction, const QString& field, const QString& countLine,
                         const std::vector<Hit>& hits) {
    QString html =
        QStringLiteral("<html><head>") + MetaFor(e) + QStringLiteral("<title>") + Esc(query) +
        QStringLiteral(" - ") + brand + QStringLiteral("</title></head><body>\n<form action=\"") +
        formAction + QStringLiteral("\"><input name=\"") + field + QStringLiteral("\" value=\"") +
        Esc(query) + QStringLiteral("\"><input type=\"submit\" value=\"搜索\"></form>\n") +
        countLine + QStringLiteral("<ol class=\"results\">\n");
    for (const Hit& h : hits) {
        html += QStringLiteral("<li><h3><a href=\"") + Esc(h.url) +
                QStringLiteral("\" target=\"_blank\">") + Esc(h.title) +
                QStringLiteral("</a></h3><p>") + Abstract(h.title, 1) +
                QStringLiteral("</p><span class=\"url\">") + Esc(h.shown) + QLatin1Char(' ') +
                h.date + QStringLiteral("</span></li>\n");
    }
    return html + QStringLiteral("</ol>\n<div class=\"foot\">") + brand +
           QStringLiteral(" 演示页面</div></body></html>\n");
}

struct EngineQuery {
    QString query;  // the whole decoded query text, "site:a.example"
    QString op;     // "site", "link", ...
    DemoFigures figures;
    std::uint64_t seed = 0;
};

std::optional<EngineQuery> ReadEngineQuery(const Target& t, const char* path, const char* field) {
    if (t.path != path) return std::nullopt;
    const std::optional<QString> q = Param(t, field);
    if (!q) return std::nullopt;
    const auto [op, rest] = SplitOperator(*q);
    return EngineQuery{*q, op, FiguresFor(rest), Fnv1a(q->toUtf8())};
}

std::vector<Hit> HitsFor(const EngineQuery& q, qint64 count) {
    if (q.op == QStringLiteral("site")) return SiteHits(q.figures, count, true);
    return ForeignHits(q.figures.domain, count, q.seed);
}

DemoResponse YahooPage(const Target& t, const std::string& raw) {
    if (t.path != "/search") return NotFoundPage(Endpoint::Yahoo, raw);
    const std::optional<QString> bwm = Param(t, "bwm");
    const std::optional<QString> p = Param(t, "p");
    if (!bwm || !p) return NotFoundPage(Endpoint::Yahoo, raw);
    const DemoFigures f = FiguresFor(*p);
    const bool links = *bwm == QStringLiteral("i");
    const qint64 count = links ? f.yahooBacklinks : f.yahooIndexed;
    const QString tabs = QStringLiteral("<div class=\"tabs\"><a href=\"/search?bwm=p&amp;p=") +
                         Esc(f.domain) +
                         QStringLiteral("\">收录的网页</a> | <a href=\"/search?bwm=i&amp;p=") +
                         Esc(f.domain) + QStringLiteral("\">链向该地址的网页</a></div>\n");
    const QString line = tabs + QStringLiteral("<div class=\"sum\">") +
                         (links ? QStringLiteral("链向该地址的网页： 共 <strong>")
                                : QStringLiteral("收录的网页： 共 <strong>")) +
                         Num(count) + QStringLiteral("</strong> 条</div>\n");
    const EngineQuery q{*p, links ? QStringLiteral("link") : QStringLiteral("site"), f,
                        Fnv1a(raw.c_str())};
    return Gb2312Html(SimpleResultPage(Endpoint::Yahoo, QStringLiteral("雅虎站长工具"), *p,
                                       QStringLiteral("/search"), QStringLiteral("p"), line,
                                       HitsFor(q, count)));
}

DemoResponse SogouPage(const Target& t, const std::string& raw) {
    const auto q = ReadEngineQuery(t, "/web", "query");
    if (!q) return NotFoundPage(Endpoint::Sogou, raw);
    const qint64 count =
        q->op == QStringLiteral("site") ? q->figures.sogouIndexed : q->figures.sogouBacklinks;
    const QString line = QStringLiteral("<div class=\"resultbar\">找到约 ") + Num(count) +
                         QStringLiteral(" 条结果<!--resultbarnum:") + Num(count) +
                         QStringLiteral("--></div>\n");
    return Gb2312Html(SimpleResultPage(Endpoint::Sogou, QStringLiteral("搜狗搜索"), q->query,
                                       QStringLiteral("/web"), QStringLiteral("query"), line,
                                       HitsFor(*q, count)));
}

DemoResponse SosoPage(const Target& t, const std::string& raw) {
    const auto q = ReadEngineQuery(t, "/q", "w");
    if (!q) return NotFoundPage(Endpoint::Soso, raw);
    const qint64 count =
        q->op == QStringLiteral("site") ? q->figures.sosoIndexed : q->figures.sosoBacklinks;
    const QString line = QStringLiteral("<div id=\"sInfo\">搜索到") + Num(count) +
                         QStringLiteral("项结果，用时0.0") + QString::number(1 + q->seed % 9) +
                         QStringLiteral("秒</div>\n");
    return Gb2312Html(SimpleResultPage(Endpoint::Soso, QStringLiteral("搜搜"), q->query,
                                       QStringLiteral("/q"), QStringLiteral("w"), line,
                                       HitsFor(*q, count)));
}

DemoResponse BingPage(const Target& t, const std::string& raw) {
    const auto q = ReadEngineQuery(t, "/search", "q");
    if (!q) return NotFoundPage(Endpoint::Bing, raw);
    const qint64 count =
        q->op == QStringLiteral("site") ? q->figures.bingIndexed : q->figures.bingBacklinks;
    const QString line = QStringLiteral("<span class=\"sb_count\" id=\"count\">第 1-") +
                         QString::number(std::min<qint64>(count, 10)) +
                         QStringLiteral(" 个结果(共") + Num(count) + QStringLiteral("条)</span>\n");
    return Utf8Html(SimpleResultPage(Endpoint::Bing, QStringLiteral("必应"), q->query,
                                     QStringLiteral("/search"), QStringLiteral("q"), line,
                                     HitsFor(*q, count)));
}

DemoResponse YoudaoPage(const Target& t, const std::string& raw) {
    const auto q = ReadEngineQuery(t, "/search", "q");
    if (!q) return NotFoundPage(Endpoint::Youdao, raw);
    const qint64 count =
        q->op == QStringLiteral("site") ? q->figures.youdaoIndexed : q->figures.youdaoBacklinks;
    const QString line =
        QStringLiteral("<p class=\"resultinfo\">共") + Num(count) + QStringLiteral("条结果</p>\n");
    return Utf8Html(SimpleResultPage(Endpoint::Youdao, QStringLiteral("有道搜索"), q->query,
                                     QStringLiteral("/search"), QStringLiteral("q"), line,
                                     HitsFor(*q, count)));
}

// 360搜索 answers in UTF-8 and prints its count under the results, as
// "找到相关结果约1,760个"; a "site:" page also names the count in its box about the site.
DemoResponse So360Page(const Target& t, const std::string& raw) {
    const auto q = ReadEngineQuery(t, "/s", "q");
    if (!q) return NotFoundPage(Endpoint::So360, raw);
    const bool site = q->op == QStringLiteral("site");
    const qint64 count = site ? q->figures.so360Indexed : q->figures.so360Backlinks;
    QString line;
    if (site)
        line += QStringLiteral("<div class=\"mh-site\"><p class=\"info\">该网站约") + Num(count) +
                QStringLiteral("个网页被360搜索收录</p></div>\n");
    QString html =
        SimpleResultPage(Endpoint::So360, QStringLiteral("360搜索"), q->query, QStringLiteral("/s"),
                         QStringLiteral("q"), line, HitsFor(*q, count));
    // The count stands under the list, beside the pages' links.
    const QString nums = QStringLiteral(
                             "<div id=\"page\"><a href=\"#\">下一页</a>"
                             "<span class=\"nums\" style=\"margin-left:20px\">找到相关结果约") +
                         Num(count) + QStringLiteral("个</span></div>\n");
    html.insert(html.lastIndexOf(QStringLiteral("<div class=\"foot\">")), nums);
    return Utf8Html(html);
}

// ---------------------------------------------------------------- rating services

DemoResponse ChinaRankPage(const Target& t, const std::string& raw) {
    const std::optional<QString> url = Param(t, "url");
    if (t.path != "/overview/Info.do" || !url) return NotFoundPage(Endpoint::ChinaRank, raw);
    const DemoFigures f = FiguresFor(*url);
    return Gb2312Html(
        QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                       "charset=gb2312\"><title>") +
        Esc(f.domain) +
        QStringLiteral(" 网站概况 - ChinaRank 中国网站排名</title></head><body>\n"
                       "<table class=\"overview\"><tr><td>网站：</td><td>") +
        Esc(f.domain) +
        QStringLiteral("</td></tr>\n<tr><td>ChinaRank 排名：</td><td><span class=\"_font_y2\">") +
        Num(f.chinaRank) + QStringLiteral("</span></td></tr>\n<tr><td>网站标题：</td><td>") +
        Esc(f.siteTitle) + QStringLiteral("</td></tr></table>\n</body></html>\n"));
}

DemoResponse AlexaPage(const Target& t, const std::string& raw) {
    static const std::string prefix = "/siteinfo/";
    if (t.path.rfind(prefix, 0) != 0 || t.path.size() == prefix.size())
        return NotFoundPage(Endpoint::Alexa, raw);
    const DemoFigures f =
        FiguresFor(BytesAsText(PercentDecode(t.path.substr(prefix.size()), false)));
    return Utf8Html(
        QStringLiteral("<!DOCTYPE html><html><head><meta http-equiv=\"Content-Type\" "
                       "content=\"text/html; charset=utf-8\"><title>") +
        Esc(f.domain) + QStringLiteral(" 网站信息 - Alexa</title></head><body>\n<h1>") +
        Esc(f.domain) +
        QStringLiteral("</h1>\n<div class=\"label\">Alexa 流量排名：</div>\n<div class=\"data\">"
                       "<a href=\"/siteinfo/") +
        Esc(f.domain) +
        QStringLiteral("#trafficstats\"><img src=\"/images/icons/globe.png\" alt=\"\" "
                       "style=\"margin-bottom:-2px;\"/>") +
        Num(f.alexaRank) + QStringLiteral("</a></div>\n</body></html>\n"));
}

DemoResponse SogouRankPage(const Target& t, const std::string& raw) {
    const std::optional<QString> ur = Param(t, "ur");
    if (t.path != "/sogourank.php" || !ur) return NotFoundPage(Endpoint::SogouRank, raw);
    // The service answers a bare line without any markup or character set.
    return {200, QByteArrayLiteral("text/plain"),
            QByteArrayLiteral("sogourank=") + QByteArray::number(FiguresFor(*ur).sogouRank)};
}

const char kPrFramePath[] = "/prframe.aspx";

DemoResponse ChinazPage(const Target& t, const std::string& raw, const DemoSite& site) {
    if (t.path == "/") {
        const std::optional<QString> address = Param(t, "PRAddress");
        if (!address) return NotFoundPage(Endpoint::Chinaz, raw);
        const DemoFigures f = FiguresFor(*address);
        return Utf8Html(
            QStringLiteral("<!DOCTYPE html><html><head><meta http-equiv=\"Content-Type\" "
                           "content=\"text/html; charset=utf-8\"><title>") +
            Esc(f.domain) +
            QStringLiteral(" 的 Google PageRank 查询 - 站长工具</title></head><body>\n"
                           "<div class=\"pr\"><p>") +
            Esc(f.domain) + QStringLiteral(" 的 Google PageRank：</p><iframe src=\"http://") +
            site.hosts[std::size_t(Endpoint::Chinaz)] + QString::fromLatin1(kPrFramePath) +
            QStringLiteral("?url=http://") + Esc(f.domain) +
            QStringLiteral("/\" width=\"100\" height=\"22\" frameborder=\"0\" "
                           "scrolling=\"no\"></iframe></div>\n</body></html>\n"));
    }
    if (t.path == kPrFramePath) {
        const std::optional<QString> url = Param(t, "url");
        if (!url) return NotFoundPage(Endpoint::Chinaz, raw);
        // The frame answers exactly what the toolbar service answered: nothing after
        // the rank, since the lookup takes the rest of the page as the value.
        return {200, QByteArrayLiteral("text/plain"),
                QByteArrayLiteral("Rank_1:1:") + QByteArray::number(FiguresFor(*url).pageRank)};
    }
    return NotFoundPage(Endpoint::Chinaz, raw);
}

// ---------------------------------------------------------------- Aizhan

DemoResponse AizhanPage(const Target& t, const std::string& raw, const DemoSite& site) {
    static const std::string prefix = "/baidu/";
    if (t.path.rfind(prefix, 0) != 0 || t.path.size() == prefix.size())
        return NotFoundPage(Endpoint::Aizhan, raw);
    const DemoFigures f =
        FiguresFor(BytesAsText(PercentDecode(t.path.substr(prefix.size()), false)));
    const QString baidu = site.hosts[std::size_t(Endpoint::Baidu)];
    QString html = QStringLiteral(
                       "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                       "charset=gb2312\"><title>") +
                   Esc(f.domain) +
                   QStringLiteral(
                       " 百度权重查询_爱站网</title></head><body>\n"
                       "<div id=\"header\"><a href=\"/\" rel=\"nofollow\">爱站网</a> "
                       "<a href=\"/baidu/\">百度权重</a></div>\n<div class=\"box\">\n<p>") +
                   Esc(f.domain) + QStringLiteral(" 的百度权重值为") +
                   QString::number(f.baiduWeight) +
                   QStringLiteral("，预计百度来访流量为：<span style=\"color:#F00\">") +
                   Num(f.baiduTraffic) + QStringLiteral("</span> IP</p>\n<p>百度快照日期：") +
                   f.aizhanSnapshot + QStringLiteral(" 百度收录数：") + Num(f.baiduIndexed) +
                   QStringLiteral(" 反链数：") + Num(f.baiduBacklinks) +
                   QStringLiteral(" </p>\n<p>关键词排名：累计找到 <span style=\"color:#F00\">") +
                   QString::number(f.keywords.size()) +
                   QStringLiteral(
                       "</span> 个关键词</p>\n<table class=\"list\">\n<tr><th>关键词</th>"
                       "<th>百度排名</th><th>百度收录</th><th class=\"r\" align=\"right\">"
                       "日搜索量</th><th>网页标题</th></tr>\n");
    for (const DemoKeyword& k : f.keywords) {
        html += QStringLiteral("<tr><td><a href=\"http://") + baidu + QStringLiteral("/s?wd=") +
                Esc(k.word) + QStringLiteral("\" target=\"_blank\" rel=\"nofollow\">") +
                Esc(k.word) + QStringLiteral("</a></td><td>第") + QString::number(k.page) +
                QStringLiteral("页 第") + QString::number(k.place) +
                QStringLiteral("位</td><td align=\"right\">") + Num(k.results) +
                QStringLiteral("</td><td align=\"right\">") + Num(k.volume) +
                QStringLiteral("</td><td><a href=\"http://") + Esc(f.baiduFirstHost) +
                QStringLiteral("/\" target=\"_blank\" rel=\"nofollow\">") + Esc(k.title) +
                QStringLiteral("</a></td></tr>\n");
    }
    if (f.keywords.empty())
        html += QStringLiteral("<tr><td colspan=\"5\">暂无关键词排名数据</td></tr>\n");
    html += QStringLiteral(
        "</table>\n</div>\n<div id=\"footer\">爱站网 演示页面</div>\n"
        "</body></html>\n");
    return Gb2312Html(html);
}

// ---------------------------------------------------------------- update server

DemoResponse UpdatePage(const Target& t, const std::string& raw, const DemoSite& site) {
    if (t.path == "/tamsel/shenji.txt") {
        return {200, QByteArrayLiteral("text/plain"),
                EncodeGbk(site.updateVersion + QStringLiteral("\r\nOrvex站长工具箱 更新说明\r\n"
                                                              "1. 演示更新服务器\r\n"))};
    }
    if (t.path == "/tamsel/" || t.path == "/tamsel") {
        return Gb2312Html(
            QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                           "charset=gb2312\"><title>Orvex站长工具箱 下载</title></head><body>\n"
                           "<h1>Orvex站长工具箱 ") +
            Esc(site.updateVersion) +
            QStringLiteral("</h1>\n<p>这是演示服务器的下载页面。正式版本请从项目主页获取。</p>\n"
                           "</body></html>\n"));
    }
    if (t.path == "/") {
        return Gb2312Html(QStringLiteral(
            "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">"
            "<title>Orvex站长工具箱 官方网站</title></head><body>\n<h1>Orvex站长工具箱</h1>\n"
            "<p>一个窗口查看七大搜索引擎收录、反向链接与四项网站评级。</p>\n"
            "<p><a href=\"/tamsel/\">下载最新版本</a></p>\n</body></html>\n"));
    }
    return NotFoundPage(Endpoint::Update, raw);
}

}  // namespace

// ---------------------------------------------------------------- public

QString GroupDigits(qint64 n) {
    const bool negative = n < 0;
    QString digits = QString::number(negative ? -n : n);
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, QLatin1Char(','));
    return negative ? QLatin1Char('-') + digits : digits;
}

QString DeclaredCharsetOf(Endpoint endpoint) {
    switch (endpoint) {
        case Endpoint::Baidu:
        case Endpoint::Yahoo:
        case Endpoint::Sogou:
        case Endpoint::Soso:
        case Endpoint::ChinaRank:
        case Endpoint::Aizhan:
            return QStringLiteral("gb2312");
        case Endpoint::Google:
            return QStringLiteral("UTF-8");
        case Endpoint::So360:
            return QStringLiteral("UTF-8");
        case Endpoint::Bing:
        case Endpoint::Youdao:
        case Endpoint::Alexa:
        case Endpoint::Chinaz:
            return QStringLiteral("utf-8");
        case Endpoint::SogouRank:
        case Endpoint::Update:
            return {};
    }
    return {};
}

DemoFigures FiguresFor(const QString& rawDomain) {
    DemoFigures f;
    f.domain = NormalDomain(rawDomain);
    Draws d(Fnv1a(f.domain.toUtf8()));

    // One size per site drives every count, so the engines roughly agree with
    // each other the way they do for a real site.
    const double size = std::pow(10.0, d.between(1.6, 7.2));
    const double magnitude = std::log10(size);

    f.baiduIndexed = AtLeast(size * d.between(0.6, 1.4), 12);
    f.baiduMonth = qint64(double(f.baiduIndexed) * d.between(0.02, 0.25));
    f.baiduWeek = qint64(double(f.baiduMonth) * d.between(0.15, 0.45));
    f.baiduDay = qint64(double(f.baiduWeek) * d.between(0.05, 0.3));
    f.baiduBacklinks = AtLeast(size * d.between(0.2, 4.0), 3);
    f.baiduResultWording = d.oneIn(4);
    f.baiduFirstIsHome = !d.oneIn(5);
    // Sites on a registered name are often found as www. + name; a sub-domain such as
    // blog.example.cn is found as itself.
    const bool www = IsRegisteredName(f.domain) && d.upTo(3) != 0;
    f.baiduFirstHost = www ? QStringLiteral("www.") + f.domain : f.domain;
    f.baiduSnapshot = SnapshotDate(d);

    static const QStringList kinds = {QStringLiteral("网"),       QStringLiteral("在线"),
                                      QStringLiteral("之家"),     QStringLiteral("资讯网"),
                                      QStringLiteral("网络科技"), QStringLiteral("信息港")};
    static const QStringList tails = {QStringLiteral("_首页"), QStringLiteral(" - 欢迎访问"),
                                      QStringLiteral("_专业服务平台"),
                                      QStringLiteral(" - 官方网站")};
    f.siteTitle =
        SiteName(f.domain) + kinds[d.upTo(int(kinds.size()))] + tails[d.upTo(int(tails.size()))];

    f.googleIndexed = AtLeast(size * d.between(0.3, 3.0), 12);
    f.googleBacklinks = AtLeast(size * d.between(0.05, 1.5), 3);
    f.googleWeek = qint64(double(f.googleIndexed) * d.between(0.005, 0.08));
    f.googleDay = qint64(double(f.googleWeek) * d.between(0.05, 0.3));
    if (f.googleDay < 10) f.googleDay = 0;  // too few: Google prints no count
    if (f.googleWeek < 10) f.googleWeek = 0;
    f.googleShortWording = d.oneIn(3);
    f.googleFirstIsHome = !d.oneIn(4);
    f.googleFirstHost = f.baiduFirstHost;

    f.yahooIndexed = AtLeast(size * d.between(0.4, 2.0), 5);
    f.yahooBacklinks = AtLeast(size * d.between(0.5, 6.0), 5);
    f.sogouIndexed = AtLeast(size * d.between(0.2, 1.2), 5);
    f.sogouBacklinks = AtLeast(size * d.between(0.1, 2.0), 5);
    f.sosoIndexed = AtLeast(size * d.between(0.2, 1.5), 5);
    f.sosoBacklinks = AtLeast(size * d.between(0.1, 2.0), 5);
    f.bingIndexed = AtLeast(size * d.between(0.1, 0.9), 5);
    f.bingBacklinks = AtLeast(size * d.between(0.05, 1.0), 5);
    f.youdaoIndexed = AtLeast(size * d.between(0.1, 1.1), 5);
    f.youdaoBacklinks = AtLeast(size * d.between(0.05, 1.2), 5);

    // Ranks: the bigger the site, the nearer to the top.
    f.chinaRank = AtLeast(std::pow(10.0, 8.0 - magnitude + d.between(-0.6, 0.6)), 1);
    f.alexaRank = AtLeast(std::pow(10.0, 8.6 - magnitude + d.between(-0.6, 0.6)), 1);
    f.pageRank = std::clamp(int(std::lround(magnitude - 1.5 + d.between(-1.0, 1.0))), 0, 9);
    f.sogouRank = std::clamp(int(std::lround(magnitude - 0.5 + d.between(-1.0, 1.0))), 0, 10);

    // Aizhan
    const int keywordCount = d.upTo(21);
    f.baiduWeight = std::clamp(keywordCount / 3 + d.upTo(2), 0, 9);
    f.baiduTraffic = keywordCount == 0 ? 0 : AtLeast(keywordCount * d.between(8.0, 900.0), 1);
    f.aizhanSnapshot = f.baiduSnapshot;
    const QString name = SiteName(f.domain);
    const QStringList& suffixes = KeywordSuffixes();
    const int start = d.upTo(int(suffixes.size()));
    for (int i = 0; i < keywordCount; ++i) {
        DemoKeyword k;
        const QString suffix = suffixes[(start + i) % suffixes.size()];
        k.word = name + suffix;
        k.page = 1 + (d.oneIn(3) ? d.upTo(4) + 1 : 0);
        k.place = 1 + d.upTo(10);
        k.results = AtLeast(std::pow(10.0, d.between(4.0, 8.0)), 10);
        k.volume = AtLeast(std::pow(10.0, d.between(1.0, 4.5)), 10);
        k.title = i % 3 == 0
                      ? f.siteTitle
                      : k.word + QStringLiteral(" - ") + name + kinds[d.upTo(int(kinds.size()))];
        f.keywords.push_back(k);
    }

    // Drawn apart from the rest, so that the other figures stay what they were.
    Draws so360(Fnv1a(f.domain.toUtf8()) ^ 0x360u);
    f.so360Indexed = AtLeast(size * so360.between(0.3, 1.6), 5);
    f.so360Backlinks = AtLeast(size * so360.between(0.05, 1.5), 5);
    return f;
}

SiteMetrics ExpectedOverview(const QString& domain) {
    const DemoFigures f = FiguresFor(domain);
    SiteMetrics m;
    auto set = [&m](Slot s, const QString& v) { m[SlotIndex(s)] = v; };
    const QString yue = QStringLiteral("约 ");
    set(Slot::ChinaRank, Plain(f.chinaRank));
    set(Slot::AlexaRank, Plain(f.alexaRank));
    set(Slot::PageRank, QString::number(f.pageRank));
    set(Slot::SogouRank, QString::number(f.sogouRank));
    set(Slot::BaiduIndexed, Plain(f.baiduIndexed));
    set(Slot::GoogleIndexed, yue + Plain(f.googleIndexed) + QLatin1Char(' '));
    set(Slot::YahooIndexed, Plain(f.yahooIndexed));
    // Sogou's count line is one of today's wordings: its pattern reads the number as printed.
    set(Slot::SogouIndexed, Num(f.sogouIndexed));
    set(Slot::SosoIndexed, Plain(f.sosoIndexed));
    set(Slot::BingIndexed, Plain(f.bingIndexed));
    set(Slot::YoudaoIndexed, Plain(f.youdaoIndexed));
    set(Slot::So360Indexed, Plain(f.so360Indexed));
    set(Slot::BaiduBacklinks, Plain(f.baiduBacklinks));
    set(Slot::GoogleBacklinks, yue + Plain(f.googleBacklinks) + QLatin1Char(' '));
    set(Slot::YahooBacklinks, Plain(f.yahooBacklinks));
    set(Slot::SogouBacklinks, Num(f.sogouBacklinks));
    set(Slot::SosoBacklinks, Plain(f.sosoBacklinks));
    set(Slot::BingBacklinks, Plain(f.bingBacklinks));
    set(Slot::YoudaoBacklinks, Plain(f.youdaoBacklinks));
    set(Slot::So360Backlinks, Plain(f.so360Backlinks));
    return m;
}

DemoResponse DemoPage(Endpoint endpoint, const std::string& target, const DemoSite& site) {
    const Target t = ParseTarget(target);
    switch (endpoint) {
        case Endpoint::Baidu:
            return BaiduPage(t, target);
        case Endpoint::Google:
            return GooglePage(t, target);
        case Endpoint::Yahoo:
            return YahooPage(t, target);
        case Endpoint::Sogou:
            return SogouPage(t, target);
        case Endpoint::Soso:
            return SosoPage(t, target);
        case Endpoint::Bing:
            return BingPage(t, target);
        case Endpoint::Youdao:
            return YoudaoPage(t, target);
        case Endpoint::So360:
            return So360Page(t, target);
        case Endpoint::ChinaRank:
            return ChinaRankPage(t, target);
        case Endpoint::Alexa:
            return AlexaPage(t, target);
        case Endpoint::SogouRank:
            return SogouRankPage(t, target);
        case Endpoint::Chinaz:
            return ChinazPage(t, target, site);
        case Endpoint::Aizhan:
            return AizhanPage(t, target, site);
        case Endpoint::Update:
            return UpdatePage(t, target, site);
    }
    return NotFoundPage(endpoint, target);
}

namespace {

bool IsGbkPage(const DemoResponse& page) { return page.contentType.toLower().contains("gb2312"); }

// What each endpoint says differently after its redesign, applied in this order. Every
// start marker of the endpoint's probes (overview, detail, weight, PageRank) is gone
// afterwards; the figures stay where they were.
struct Rewording {
    Endpoint endpoint;
    const char* from;  // UTF-8
    const char* to;
};
constexpr Rewording kRewordings[] = {
    {Endpoint::Baidu, "相关网页", "约"},
    {Endpoint::Baidu, "相关结果", "约"},
    {Endpoint::Google, "找到约 ", "约有 "},
    {Endpoint::Google, "获得 ", "约有 "},
    {Endpoint::Google, "找到", "有"},
    {Endpoint::Yahoo, "共 <strong>", "<strong>"},
    {Endpoint::Sogou, "找到", "约有"},
    {Endpoint::Soso, "搜索到", "约有"},
    {Endpoint::Bing, "结果(共", "结果(约"},
    {Endpoint::Youdao, "共", "约"},
    {Endpoint::So360, "找到相关结果约", "约有"},
    {Endpoint::So360, "该网站约", "该网站有"},
    {Endpoint::ChinaRank, "_font_y2", "_font_y3"},
    {Endpoint::Alexa, "margin-bottom:-2px;", "margin-bottom:-3px;"},
    {Endpoint::SogouRank, "sogourank=", "rank="},
    {Endpoint::Chinaz, "<iframe src=", "<iframe data-src="},
    {Endpoint::Chinaz, "Rank_", "Rank-"},
    {Endpoint::Aizhan, "百度权重值为", "百度权重："},
    {Endpoint::Aizhan, "累计找到", "共有"},
    {Endpoint::Aizhan, "流量为：", "流量："},
};

}  // namespace

DemoResponse VerificationPage(Endpoint endpoint) {
    QString html = QStringLiteral("<html><head>") + MetaFor(endpoint);
    const QStringList& signatures = BuiltInSignatures()[std::size_t(endpoint)];
    // A signature that is a title stands as the title; the others in the page.
    bool titled = false;
    for (const QString& s : signatures) {
        if (s.startsWith(QStringLiteral("<title>"))) {
            html += s;
            titled = true;
        }
    }
    if (!titled) html += QStringLiteral("<title>安全验证</title>");
    html += QStringLiteral("</head><body><div class=\"verify\"><p>") + Esc(kDemoVerificationText) +
            QStringLiteral("</p>\n");
    for (const QString& s : signatures) {
        if (s.startsWith(QStringLiteral("<title>"))) continue;
        // Addresses go into the form, sentences into the text.
        if (s.contains(QLatin1Char('/')))
            html += QStringLiteral("<form action=\"") + s +
                    QStringLiteral("\" method=\"get\"><input name=\"code\"></form>\n");
        else
            html += QStringLiteral("<p>") + s + QStringLiteral("</p>\n");
    }
    html += QStringLiteral(
        "<img src=\"/orvex-demo/captcha.png\" alt=\"验证码\"></div></body></html>\n");
    return Html(endpoint, html, 200);
}

DemoResponse RefusalPage(Endpoint endpoint, int status) {
    const QString title =
        status == 429 ? QStringLiteral("429 Too Many Requests") : QStringLiteral("403 Forbidden");
    const QString text =
        status == 429 ? QStringLiteral("请求过于频繁，请稍后再试。") : QStringLiteral("禁止访问。");
    return Html(endpoint,
                QStringLiteral("<html><head>") + MetaFor(endpoint) + QStringLiteral("<title>") +
                    title + QStringLiteral("</title></head><body><h1>") + title +
                    QStringLiteral("</h1><p>") + text + QStringLiteral("</p></body></html>\n"),
                status);
}

DemoResponse ChangedPage(Endpoint endpoint, const DemoResponse& page) {
    DemoResponse changed = page;
    if (endpoint == Endpoint::Update) {
        // An update server that now answers with a web page where the file was.
        changed.contentType = "text/html; charset=gb2312";
        changed.body = EncodeGbk(
            QStringLiteral("<!DOCTYPE html><html><head><title>下载中心</title></head><body><p>") +
            DecodeGbk(page.body).toHtmlEscaped() + QStringLiteral("</p></body></html>\n"));
        return changed;
    }
    const bool gbk = IsGbkPage(page);
    QString text = gbk ? DecodeGbk(page.body) : DecodeUtf8(page.body);
    for (const Rewording& r : kRewordings)
        if (r.endpoint == endpoint)
            text.replace(QString::fromUtf8(r.from), QString::fromUtf8(r.to));
    changed.body = gbk ? EncodeGbk(text) : text.toUtf8();
    return changed;
}

}  // namespace orvex::demo
