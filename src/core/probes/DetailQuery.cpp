#include "core/probes/DetailQuery.h"

#include "core/fetch/Fetch.h"
#include "core/fetch/ProbeCount.h"
#include "core/probes/CutBetween.h"
#include "core/base/DateText.h"
#include "core/base/Background.h"

namespace orvex {
namespace {

constexpr std::array<const char*, kDetailControlCount> kNames = {
    "Combo1",  "Label84", "Label85", "Label86", "Label87", "Label88",
    "Label89", "Label28", "Label56", "Label27", "Label57", "Label74",
    "Label94", "Label17", "Text11",  "Text14",
};

// Baidu prints its count in one of two wordings; the second one only shows up on
// pages that lack the first.
const QString kBaiduCountStart = QStringLiteral("百度一下，找到相关网页");
const QString kBaiduCountEnd = QStringLiteral("篇");
const QString kBaiduAltCountStart = QStringLiteral("找到相关结果");
const QString kBaiduAltCountEnd = QStringLiteral("个");
const QString kBaiduSitePath = QStringLiteral("/s?wd=site%3A");

struct BaiduPeriod {
    const char* suffix;
    DetailControl label;
};
constexpr std::array<BaiduPeriod, 3> kBaiduPeriods = {{
    {"&lm=1", DetailControl::Label84},
    {"&lm=7", DetailControl::Label85},
    {"&lm=30", DetailControl::Label86},
}};

struct GooglePeriod {
    const char* before;   // path and query up to the domain
    const char* after;    // after the domain
    DetailControl label;
};
constexpr std::array<GooglePeriod, 3> kGooglePeriods = {{
    {"/search?hl=zh-CN&newwindow=1&tbs=qdr%3Ad&q=site%3A", "", DetailControl::Label28},
    {"/search?q=site:", "&hl=zh-CN&1&safe=1&tbs=qdr:w&sa", DetailControl::Label56},
    {"/search?hl=zh-CN&q=site%3A", "", DetailControl::Label57},
}};

bool IsHomeOf(const QString& host, const QString& domain) {
    return host == domain || host == QStringLiteral("www.") + domain;
}

}  // namespace

QString DetailControlName(DetailControl control) {
    return QString::fromLatin1(kNames[std::size_t(control)]);
}

DetailState DetailState::Initial(const QString& address) {
    DetailState s;
    s[DetailControl::Combo1] = address;
    for (DetailControl c : kDetailValueLabels) s[c] = detail_text::kNothing;
    s[DetailControl::Label88] = QStringLiteral("首页快照");
    s[DetailControl::Label74] = QStringLiteral("最新一篇");
    s[DetailControl::Label17] = QString();
    s[DetailControl::Text11] = detail_text::kScratchInitial;
    s[DetailControl::Text14] = detail_text::kScratchInitial;
    return s;
}

void ApplyPressReset(DetailState& state, const DetailSink& sink) {
    for (DetailControl c : kPressResetOrder) {
        state[c] = detail_text::kNothing;
        if (sink) sink(c, detail_text::kNothing);
    }
}

DetailQuery::DetailQuery(const DetailState& state, const Endpoints& endpoints, DetailSink sink)
    : m_state(state), m_endpoints(endpoints), m_sink(std::move(sink)) {}

void DetailQuery::set(DetailControl control, const QString& text) {
    m_state[control] = text;
    if (m_sink) m_sink(control, text);
}

void DetailQuery::setCut(DetailControl control, const QString& page, const QString& start,
                         const QString& end) {
    if (std::optional<QString> piece = CutBetween(page, start, end, 1)) set(control, *piece);
}

void DetailQuery::run() {
    using C = DetailControl;
    namespace t = detail_text;

    // 1. A domain typed with a leading capital is lower-cased as a whole; capitals
    // further in are kept as typed.
    const QString address = m_state[C::Combo1];
    if (!address.isEmpty() && address[0] >= u'A' && address[0] <= u'Z')
        set(C::Combo1, address.toLower());
    m_domain = m_state[C::Combo1];

    // 2.
    QString baiduFirstHost;

    // 3. Baidu counts for the day, the week and the month, commas kept.
    for (const BaiduPeriod& p : kBaiduPeriods) {
        const QString page = FetchGb2312(m_endpoints.url(
            Endpoint::Baidu, kBaiduSitePath + m_domain + QString::fromLatin1(p.suffix)));
        setCut(p.label, page, kBaiduCountStart, kBaiduCountEnd);
        if (m_state[p.label] == t::kNothing) setCut(p.label, page, kBaiduAltCountStart, kBaiduAltCountEnd);
    }

    // 4. Baidu total through the count probe (commas dropped, "X" when not found).
    const QString sitePrefix = m_endpoints.url(Endpoint::Baidu, kBaiduSitePath);
    set(C::Label87, ProbeCount(sitePrefix, kBaiduCountStart, kBaiduCountEnd, QString(), m_domain));
    if (m_state[C::Label87] == QStringLiteral("X"))
        set(C::Label87, ProbeCount(sitePrefix, kBaiduAltCountStart, kBaiduAltCountEnd, QString(), m_domain));

    // 5. The markup of the first result up to its snapshot link. When the page has
    // none, Text11 keeps the block of an earlier query and the next steps read that.
    const QString sitePage = FetchGb2312(sitePrefix + m_domain);
    if (std::optional<QString> first = CutBetween(sitePage, QStringLiteral("id=\"1\""),
                                                   QStringLiteral("百度快照</a>"), 1, kMaxBlockLength))
        set(C::Text11, *first);
    const QString block = m_state[C::Text11];

    // 6. Snapshot date.
    if (block.contains(QStringLiteral("/ ")))
        setCut(C::Label88, block, QStringLiteral("/ "), QStringLiteral(" </font> "));

    // 7. A link to the bare root gives the host; a deeper link gives host and path,
    // which never equals a domain.
    if (std::optional<QString> host =
            CutBetween(block, QStringLiteral("})\" href=\"http://"), QStringLiteral("/\""), 1))
        baiduFirstHost = *host;

    // 8, 9. Verdict and title.
    set(C::Label89, IsHomeOf(baiduFirstHost, m_domain) ? t::kHomeFirst : t::kBaiduNotFirst);
    if (m_state[C::Label89] == t::kHomeFirst)
        setCut(C::Label17, block, QStringLiteral("blank\">"), QStringLiteral("</a>"));
    else
        set(C::Label17, t::kNoTitle);

    // 10. Google counts; its Chinese interface words the count "找到约 " or "获得 ".
    QString lastGooglePage;
    for (const GooglePeriod& p : kGooglePeriods) {
        const QString page = FetchUtf8(m_endpoints.url(
            Endpoint::Google, QString::fromLatin1(p.before) + m_domain + QString::fromLatin1(p.after)));
        const QString start = page.contains(QStringLiteral("找到约 ")) ? QStringLiteral("找到约 ")
                                                                        : QStringLiteral("获得 ");
        setCut(p.label, page, start, QStringLiteral(" "));
        lastGooglePage = page;
    }

    // 11, 12. Host in the first result's cite line, and the verdict.
    setCut(C::Text14, lastGooglePage, QStringLiteral("<br><div><cite>"), QStringLiteral("/"));
    set(C::Label94, IsHomeOf(m_state[C::Text14], m_domain) ? t::kHomeFirst : t::kGoogleNotFirst);

    // 13. The month is estimated as seven times the week.
    if (std::optional<QString> week = PlainNumber(m_state[C::Label56]))
        set(C::Label27, MultiplyPlainNumber(*week, 7));

    // 14. Not-found values.
    auto replaceNothing = [this](C c, const QString& with) {
        if (m_state[c] == t::kNothing) set(c, with);
    };
    replaceNothing(C::Label84, QStringLiteral("0"));
    replaceNothing(C::Label85, QStringLiteral("0"));
    replaceNothing(C::Label86, QStringLiteral("0"));
    if (m_state[C::Label87] == t::kNothing || m_state[C::Label87] == QStringLiteral("X"))
        set(C::Label87, QStringLiteral("0"));
    replaceNothing(C::Label88, QStringLiteral("0"));
    replaceNothing(C::Label56, t::kNoPages);
    replaceNothing(C::Label28, t::kFewPages);
    replaceNothing(C::Label27, t::kNoPages);
    replaceNothing(C::Label57, t::kNoPages);

    // 15. Google snapshot.
    set(C::Label74, m_state[C::Label28] == t::kFewPages ? t::kNoSnapshotToday : ShortDate(Now().date()));
}

void StartDetailQuery(const DetailState& state, const Endpoints& endpoints, DetailSink sink,
                      std::function<void(const DetailState& finalState)> done) {
    RunInBackground([state, endpoints, sink = std::move(sink), done = std::move(done)]() mutable {
        DetailQuery query(state, endpoints, std::move(sink));
        query.run();
        if (done) done(query.state());
    });
}

}  // namespace orvex
