#include "core/probes/DetailQuery.h"

#include "core/base/BackgroundThreads.h"
#include "core/base/DateText.h"
#include "core/base/EngineTable.h"
#include "core/fetch/Fetch.h"
#include "core/fetch/ProbeCount.h"
#include "core/fetch/ProbeState.h"
#include "core/probes/CutBetween.h"
#include "core/probes/VerificationSignatures.h"

namespace orvex {
namespace {

// Baidu prints its count in one of two wordings; the second one only shows up on
// pages that lack the first.
const QString kBaiduCountStart = QStringLiteral("百度一下，找到相关网页");
const QString kBaiduCountEnd = QStringLiteral("篇");
const QString kBaiduAltCountStart = QStringLiteral("找到相关结果");
const QString kBaiduAltCountEnd = QStringLiteral("个");
const QString kBaiduSitePath = QStringLiteral("/s?wd=site%3A");

struct BaiduPeriod {
    const char* suffix;
    DetailLabel label;
};
constexpr std::array<BaiduPeriod, 3> kBaiduPeriods = {{
    {"&lm=1", DetailLabel::BaiduDay},
    {"&lm=7", DetailLabel::BaiduWeek},
    {"&lm=30", DetailLabel::BaiduMonth},
}};

struct GooglePeriod {
    const char* before;   // path and query up to the domain
    const char* after;    // after the domain
    DetailLabel label;
};
// The last row is the page of all indexed pages, whose first result is looked at.
constexpr std::array<GooglePeriod, 3> kGooglePeriods = {{
    {"/search?hl=zh-CN&newwindow=1&tbs=qdr%3Ad&q=site%3A", "", DetailLabel::GoogleDay},
    {"/search?q=site:", "&hl=zh-CN&1&safe=1&tbs=qdr:w&sa", DetailLabel::GoogleWeek},
    {"/search?hl=zh-CN&q=site%3A", "", DetailLabel::GoogleAll},
}};

// The Google month is estimated as seven times the week (seven, not the number of
// weeks in a month).
constexpr int kMonthPerWeekFactor = 7;

PageService ServiceOf(Endpoint endpoint) {
    return {ServiceName(endpoint), ActiveSignatures()[std::size_t(endpoint)]};
}

// Why a page gave no text to cut from: no page at all, or a refusal; "" otherwise (a
// page without the markers was read).
QString TroubleOf(const SlotStatus& verdict) {
    return verdict.state == ProbeState::Failed || verdict.state == ProbeState::Blocked ? verdict.reason : QString();
}

bool IsHomeOf(const QString& host, const QString& domain) {
    return host == domain || host == QStringLiteral("www.") + domain;
}

}  // namespace

DetailState DetailState::Initial(const QString& address) {
    DetailState s;
    s[DetailLabel::Address] = address;
    for (DetailLabel l : kDetailValueLabels) s[l] = detail_text::kNothing;
    s[DetailLabel::BaiduSnapshot] = detail_text::kBaiduSnapshotInitial;
    s[DetailLabel::GoogleSnapshot] = detail_text::kGoogleSnapshotInitial;
    s[DetailLabel::Title] = QString();
    s[DetailLabel::BaiduFirstBlock] = detail_text::kScratchInitial;
    s[DetailLabel::GoogleFirstHost] = detail_text::kScratchInitial;
    return s;
}

void ApplyPressReset(DetailState& state, const DetailSink& sink) {
    for (DetailLabel l : kPressResetOrder) {
        state[l] = detail_text::kNothing;
        if (sink) sink(l, detail_text::kNothing);
    }
}

DetailQuery::DetailQuery(const DetailState& state, const Endpoints& endpoints, DetailSink sink)
    : m_state(state), m_endpoints(endpoints), m_sink(std::move(sink)) {}

void DetailQuery::set(DetailLabel label, const QString& text) {
    m_state[label] = text;
    if (m_sink) m_sink(label, text);
}

bool DetailQuery::setCut(DetailLabel label, const QString& page, const QString& start,
                         const QString& end) {
    if (std::optional<QString> piece = CutBetween(page, start, end, 1)) {
        set(label, *piece);
        m_state.reasons[std::size_t(label)].clear();
        return true;
    }
    m_state.reasons[std::size_t(label)] = m_trouble;
    return false;
}

QString DetailQuery::read(const QString& url, const char* charset, Endpoint endpoint) {
    const FetchResult fetch = FetchPage(url);
    // A failed fetch is the empty text, which holds no marker.
    const QString text = fetch.ok ? BytesToText(fetch.body, QString::fromLatin1(charset)).value_or(QString()) : QString();
    m_trouble = TroubleOf(JudgePage(fetch, text, false, ServiceOf(endpoint)));
    return text;
}

void DetailQuery::run() {
    takeDomain();
    baiduPeriodCounts();
    baiduTotal();
    baiduFirstResult();
    googleFirstResult(googleCounts());
    googleMonthFromWeek();
    notFoundValues();
    googleSnapshot();
}

// A domain typed with a leading capital is lower-cased as a whole, in the address box
// too; capitals further in are kept as typed.
void DetailQuery::takeDomain() {
    const QString address = m_state[DetailLabel::Address];
    if (!address.isEmpty() && address[0] >= u'A' && address[0] <= u'Z')
        set(DetailLabel::Address, address.toLower());
    m_domain = m_state[DetailLabel::Address];
}

// The counts for the day, the week and the month, commas kept. The second wording is
// tried only while the value still shows "-", that is after a press reset.
void DetailQuery::baiduPeriodCounts() {
    for (const BaiduPeriod& p : kBaiduPeriods) {
        const QString page = read(m_endpoints.url(Endpoint::Baidu, kBaiduSitePath + m_domain + QString::fromLatin1(p.suffix)),
                                  "gb2312", Endpoint::Baidu);
        setCut(p.label, page, kBaiduCountStart, kBaiduCountEnd);
        if (m_state[p.label] == detail_text::kNothing)
            setCut(p.label, page, kBaiduAltCountStart, kBaiduAltCountEnd);
    }
}

// All indexed pages, through the count probe: commas dropped, "X" when not found.
void DetailQuery::baiduTotal() {
    const QString url = m_endpoints.url(Endpoint::Baidu, kBaiduSitePath) + m_domain;
    const auto probe = [&](const QString& start, const QString& end) {
        const ProbeOutcome outcome = CutProbe(ReadProbePage(url), start, end, ServiceOf(Endpoint::Baidu));
        set(DetailLabel::BaiduAll, outcome.value);
        m_state.reasons[std::size_t(DetailLabel::BaiduAll)] = TroubleOf(outcome.status);
    };
    probe(kBaiduCountStart, kBaiduCountEnd);
    if (m_state[DetailLabel::BaiduAll] == kNotFound) probe(kBaiduAltCountStart, kBaiduAltCountEnd);
}

// The markup of the first "site:" result up to its snapshot link, and what it tells:
// the snapshot date, whether it is the home page, and then the home page's title.
// When the page has no first result the hidden block keeps the one of an earlier
// query, and the date, the verdict and the title are read from that.
void DetailQuery::baiduFirstResult() {
    const QString page = read(m_endpoints.url(Endpoint::Baidu, kBaiduSitePath + m_domain), "gb2312", Endpoint::Baidu);
    std::optional<QString> first =
        CutBetween(page, QStringLiteral("id=\"1\""), QStringLiteral("百度快照</a>"), 1, kMaxBlockLength);
    if (first) set(DetailLabel::BaiduFirstBlock, *first);
    // What the block tells is the page's when the page had one; otherwise an earlier
    // query's, or nothing, and the page says why.
    const QString why = first ? QString() : m_trouble;
    for (DetailLabel l : {DetailLabel::BaiduFirstBlock, DetailLabel::BaiduSnapshot, DetailLabel::BaiduHomeFirst,
                          DetailLabel::Title})
        m_state.reasons[std::size_t(l)] = why;
    const QString block = m_state[DetailLabel::BaiduFirstBlock];

    m_trouble = why;
    if (block.contains(QStringLiteral("/ ")))
        setCut(DetailLabel::BaiduSnapshot, block, QStringLiteral("/ "), QStringLiteral(" </font> "));

    // A link to the bare root gives the host; a deeper link gives host and path,
    // which never equals a domain.
    QString firstHost;
    if (std::optional<QString> host =
            CutBetween(block, QStringLiteral("})\" href=\"http://"), QStringLiteral("/\""), 1))
        firstHost = *host;
    set(DetailLabel::BaiduHomeFirst,
        IsHomeOf(firstHost, m_domain) ? detail_text::kHomeFirst : detail_text::kBaiduNotFirst);

    if (m_state[DetailLabel::BaiduHomeFirst] == detail_text::kHomeFirst)
        setCut(DetailLabel::Title, block, QStringLiteral("blank\">"), QStringLiteral("</a>"));
    else
        set(DetailLabel::Title, detail_text::kNoTitle);
}

// The counts for the day, the week and all pages; Google's Chinese interface words
// the count "找到约 " or "获得 ".
QString DetailQuery::googleCounts() {
    QString page;
    for (const GooglePeriod& p : kGooglePeriods) {
        page = read(m_endpoints.url(Endpoint::Google, QString::fromLatin1(p.before) + m_domain + QString::fromLatin1(p.after)),
                    "UTF-8", Endpoint::Google);
        const QString start = page.contains(QStringLiteral("找到约 ")) ? QStringLiteral("找到约 ")
                                                                        : QStringLiteral("获得 ");
        setCut(p.label, page, start, QStringLiteral(" "));
    }
    return page;
}

// The host in the first result's cite line (kept from an earlier query when the page
// has none), and whether it is the home page.
void DetailQuery::googleFirstResult(const QString& allPagesPage) {
    // m_trouble is still the trouble of the page of all indexed pages, the last one read.
    setCut(DetailLabel::GoogleFirstHost, allPagesPage, QStringLiteral("<br><div><cite>"), QStringLiteral("/"));
    set(DetailLabel::GoogleHomeFirst, IsHomeOf(m_state[DetailLabel::GoogleFirstHost], m_domain)
                                          ? detail_text::kHomeFirst
                                          : detail_text::kGoogleNotFirst);
    m_state.reasons[std::size_t(DetailLabel::GoogleHomeFirst)] = m_state.reasons[std::size_t(DetailLabel::GoogleFirstHost)];
}

// The month is estimated from the week; a week that is not a number leaves it.
void DetailQuery::googleMonthFromWeek() {
    if (std::optional<QString> week = PlainNumber(m_state[DetailLabel::GoogleWeek]))
        set(DetailLabel::GoogleMonth, MultiplyPlainNumber(*week, kMonthPerWeekFactor));
    m_state.reasons[std::size_t(DetailLabel::GoogleMonth)] = m_state.reasons[std::size_t(DetailLabel::GoogleWeek)];
}

// What a value that nothing was found for ends as.
void DetailQuery::notFoundValues() {
    using L = DetailLabel;
    namespace t = detail_text;
    auto replaceNothing = [this](L l, const QString& with) {
        if (m_state[l] == t::kNothing) set(l, with);
    };
    replaceNothing(L::BaiduDay, t::kZero);
    replaceNothing(L::BaiduWeek, t::kZero);
    replaceNothing(L::BaiduMonth, t::kZero);
    if (m_state[L::BaiduAll] == t::kNothing || m_state[L::BaiduAll] == kNotFound) set(L::BaiduAll, t::kZero);
    replaceNothing(L::BaiduSnapshot, t::kZero);
    replaceNothing(L::GoogleWeek, t::kNoPages);
    replaceNothing(L::GoogleDay, t::kFewPages);
    replaceNothing(L::GoogleMonth, t::kNoPages);
    replaceNothing(L::GoogleAll, t::kNoPages);
}

// No snapshot today when the last day has (almost) no pages; otherwise today's date.
void DetailQuery::googleSnapshot() {
    set(DetailLabel::GoogleSnapshot, m_state[DetailLabel::GoogleDay] == detail_text::kFewPages
                                         ? detail_text::kNoSnapshotToday
                                         : ShortDate(Now().date()));
    m_state.reasons[std::size_t(DetailLabel::GoogleSnapshot)] = m_state.reasons[std::size_t(DetailLabel::GoogleDay)];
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
