#include "core/probes/DetailQuery.h"

#include "core/base/BackgroundThreads.h"
#include "core/base/DateText.h"
#include "core/base/EngineTable.h"
#include "core/fetch/Fetch.h"
#include "core/fetch/PerHostRunner.h"
#include "core/fetch/ProbeCount.h"
#include "core/fetch/ProbeState.h"
#include "core/fetch/QueryBudget.h"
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
    const char* before;  // path and query up to the domain
    const char* after;   // after the domain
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

bool IsHomeOf(const QString& host, const QString& domain) {
    return host == domain || host == QStringLiteral("www.") + domain;
}

// The body of a page in a character set; "" when no page came (it holds no marker).
QString Decoded(const FetchResult& fetch, const char* charset) {
    return fetch.ok ? BytesToText(fetch.body, QString::fromLatin1(charset)).value_or(QString())
                    : QString();
}

SlotStatus NotFoundOn(Endpoint endpoint) {
    return {ProbeState::NotFound, NotFoundReason(ServiceName(endpoint))};
}
SlotStatus FoundOn(Endpoint endpoint) {
    return {ProbeState::Ok, FoundReason(ServiceName(endpoint))};
}

}  // namespace

// A page as the query read it.
struct DetailQuery::Page {
    Endpoint endpoint;
    QString url;
    FetchResult fetch;  // with its body: one page may be decoded twice
};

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

bool DetailState::anyValueRead() const {
    for (DetailLabel l : kDetailValueLabels) {
        const ProbeState st = status(l).state;
        if (st == ProbeState::Ok || st == ProbeState::NotFound) return true;
    }
    return false;
}

void ApplyPressReset(DetailState& state, const DetailSink& sink) {
    for (DetailLabel l : kPressResetOrder) {
        state[l] = detail_text::kNothing;
        if (sink) sink(l, detail_text::kNothing);
    }
}

DetailQuery::DetailQuery(const DetailState& state, const Endpoints& endpoints, DetailSink sink,
                         DetailStatusSink statusSink)
    : m_state(state),
      m_endpoints(endpoints),
      m_sink(std::move(sink)),
      m_statusSink(std::move(statusSink)) {}

DetailQuery::~DetailQuery() = default;

void DetailQuery::set(DetailLabel label, const QString& text) {
    std::lock_guard lock(m_reportMutex);
    m_state[label] = text;
    if (m_sink) m_sink(label, text);
}

void DetailQuery::setStatus(DetailLabel label, const SlotStatus& status) {
    std::lock_guard lock(m_reportMutex);
    m_state.statuses[std::size_t(label)] = status;
    if (m_statusSink) m_statusSink(label, status);
}

bool DetailQuery::setCut(DetailLabel label, const QString& text, const QString& start,
                         const QString& end) {
    if (std::optional<QString> piece = CutBetween(text, start, end, 1)) {
        set(label, *piece);
        return true;
    }
    return false;
}

DetailQuery::Page DetailQuery::read(Endpoint endpoint, const QString& url) {
    return {endpoint, url, m_budget->fetch(url)};
}

SlotStatus DetailQuery::judge(const Page& page, const QString& text, bool valueFound) const {
    return JudgePage(page.fetch, text, valueFound, ServiceOf(page.endpoint));
}

void DetailQuery::run() {
    m_budget = std::make_unique<QueryBudget>(m_endpoints.queryDeadlineMs,
                                             std::make_shared<FetchSession>());
    takeDomain();
    PerHostRunner hosts;
    hosts.add(QueryBudget::HostKey(m_endpoints.url(Endpoint::Baidu, QStringLiteral("/"))),
              [this] { baiduPages(); });
    hosts.add(QueryBudget::HostKey(m_endpoints.url(Endpoint::Google, QStringLiteral("/"))),
              [this] { googlePages(); });
    hosts.run();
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
// tried only while the value still shows "-", that is after a press reset. Then the
// "site:" page, asked once for both the total and the first result.
void DetailQuery::baiduPages() {
    for (const BaiduPeriod& p : kBaiduPeriods) {
        const Page page = read(Endpoint::Baidu,
                               m_endpoints.url(Endpoint::Baidu, kBaiduSitePath + m_domain +
                                                                    QString::fromLatin1(p.suffix)));
        const QString text = Decoded(page.fetch, "gb2312");
        bool found = setCut(p.label, text, kBaiduCountStart, kBaiduCountEnd);
        if (m_state[p.label] == detail_text::kNothing)
            found = setCut(p.label, text, kBaiduAltCountStart, kBaiduAltCountEnd) || found;
        setStatus(p.label, judge(page, text, found));
    }
    const Page site =
        read(Endpoint::Baidu, m_endpoints.url(Endpoint::Baidu, kBaiduSitePath) + m_domain);
    baiduTotal(site);
    baiduFirstResult(site);
}

// All indexed pages, as the count probe reads them: the page in the character set it
// declares, commas dropped, "X" when not found.
void DetailQuery::baiduTotal(const Page& page) {
    ProbePage probe;
    probe.url = page.url;
    probe.fetch = page.fetch;
    probe.fetch.body = QByteArray();
    if (page.fetch.ok) probe.text = DecodeProbePage(page.fetch.body, &probe.declaredCharset);
    const auto cut = [&](const QString& start, const QString& end) {
        const ProbeOutcome outcome = CutProbe(probe, start, end, ServiceOf(Endpoint::Baidu));
        set(DetailLabel::BaiduAll, outcome.value);
        setStatus(DetailLabel::BaiduAll, outcome.status);
    };
    cut(kBaiduCountStart, kBaiduCountEnd);
    if (m_state[DetailLabel::BaiduAll] == kNotFound) cut(kBaiduAltCountStart, kBaiduAltCountEnd);
}

// The markup of the first "site:" result up to its snapshot link, and what it tells:
// the snapshot date, whether it is the home page, and then the home page's title.
// When the page has no first result the hidden block keeps the one of an earlier
// query, and the date, the verdict and the title are read from that; they are then
// not this page's answer, and their state is the page's (not found, or why the page
// could not be read).
void DetailQuery::baiduFirstResult(const Page& page) {
    const QString text = Decoded(page.fetch, "gb2312");
    const std::optional<QString> first = CutBetween(
        text, QStringLiteral("id=\"1\""), QStringLiteral("百度快照</a>"), 1, kMaxBlockLength);
    if (first) set(DetailLabel::BaiduFirstBlock, *first);
    const SlotStatus pageVerdict = judge(page, text, first.has_value());
    const auto fromBlock = [&](bool found) {
        return pageVerdict.state != ProbeState::Ok ? pageVerdict
               : found                             ? FoundOn(Endpoint::Baidu)
                                                   : NotFoundOn(Endpoint::Baidu);
    };
    const QString block = m_state[DetailLabel::BaiduFirstBlock];

    const bool dated = block.contains(QStringLiteral("/ ")) &&
                       setCut(DetailLabel::BaiduSnapshot, block, QStringLiteral("/ "),
                              QStringLiteral(" </font> "));
    setStatus(DetailLabel::BaiduSnapshot, fromBlock(dated));

    // A link to the bare root gives the host; a deeper link gives host and path,
    // which never equals a domain.
    QString firstHost;
    if (std::optional<QString> host =
            CutBetween(block, QStringLiteral("})\" href=\"http://"), QStringLiteral("/\""), 1))
        firstHost = *host;
    set(DetailLabel::BaiduHomeFirst,
        IsHomeOf(firstHost, m_domain) ? detail_text::kHomeFirst : detail_text::kBaiduNotFirst);
    setStatus(DetailLabel::BaiduHomeFirst, fromBlock(true));

    if (m_state[DetailLabel::BaiduHomeFirst] == detail_text::kHomeFirst) {
        setStatus(DetailLabel::Title,
                  fromBlock(setCut(DetailLabel::Title, block, QStringLiteral("blank\">"),
                                   QStringLiteral("</a>"))));
    } else {
        set(DetailLabel::Title, detail_text::kNoTitle);
        setStatus(DetailLabel::Title, fromBlock(true));
    }
}

// The counts for the day, the week and all pages; Google's Chinese interface words
// the count "找到约 " or "获得 ". Then the first result of the page of all pages, and
// the month worked out from the week.
void DetailQuery::googlePages() {
    std::optional<Page> allPages;
    for (const GooglePeriod& p : kGooglePeriods) {
        Page page =
            read(Endpoint::Google,
                 m_endpoints.url(Endpoint::Google, QString::fromLatin1(p.before) + m_domain +
                                                       QString::fromLatin1(p.after)));
        const QString text = Decoded(page.fetch, "UTF-8");
        const QString start = text.contains(QStringLiteral("找到约 ")) ? QStringLiteral("找到约 ")
                                                                       : QStringLiteral("获得 ");
        setStatus(p.label, judge(page, text, setCut(p.label, text, start, QStringLiteral(" "))));
        allPages = std::move(page);  // the last row's page is the one of all pages
    }
    googleFirstResult(*allPages);
    googleMonthFromWeek();
}

// The host in the first result's cite line (kept from an earlier query when the page
// has none), and whether it is the home page.
void DetailQuery::googleFirstResult(const Page& allPagesPage) {
    const QString text = Decoded(allPagesPage.fetch, "UTF-8");
    const bool found = setCut(DetailLabel::GoogleFirstHost, text, QStringLiteral("<br><div><cite>"),
                              QStringLiteral("/"));
    set(DetailLabel::GoogleHomeFirst, IsHomeOf(m_state[DetailLabel::GoogleFirstHost], m_domain)
                                          ? detail_text::kHomeFirst
                                          : detail_text::kGoogleNotFirst);
    setStatus(DetailLabel::GoogleHomeFirst, judge(allPagesPage, text, found));
}

// The month is estimated from the week; a week that is not a number leaves it. The
// month stands or falls with the week's page.
void DetailQuery::googleMonthFromWeek() {
    const SlotStatus week = m_state.status(DetailLabel::GoogleWeek);
    if (std::optional<QString> plain = PlainNumber(m_state[DetailLabel::GoogleWeek])) {
        set(DetailLabel::GoogleMonth, MultiplyPlainNumber(*plain, kMonthPerWeekFactor));
        setStatus(DetailLabel::GoogleMonth, week);
    } else {
        setStatus(DetailLabel::GoogleMonth,
                  week.state == ProbeState::Ok ? NotFoundOn(Endpoint::Google) : week);
    }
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
    if (m_state[L::BaiduAll] == t::kNothing || m_state[L::BaiduAll] == kNotFound)
        set(L::BaiduAll, t::kZero);
    replaceNothing(L::BaiduSnapshot, t::kZero);
    replaceNothing(L::GoogleWeek, t::kNoPages);
    replaceNothing(L::GoogleDay, t::kFewPages);
    replaceNothing(L::GoogleMonth, t::kNoPages);
    replaceNothing(L::GoogleAll, t::kNoPages);
}

// No snapshot today when the last day has (almost) no pages; otherwise today's date.
// Either way it is the day page's answer.
void DetailQuery::googleSnapshot() {
    set(DetailLabel::GoogleSnapshot, m_state[DetailLabel::GoogleDay] == detail_text::kFewPages
                                         ? detail_text::kNoSnapshotToday
                                         : ShortDate(Now().date()));
    setStatus(DetailLabel::GoogleSnapshot, m_state.status(DetailLabel::GoogleDay));
}

void StartDetailQuery(const DetailState& state, const Endpoints& endpoints, DetailSink sink,
                      std::function<void(DetailState finalState)> done,
                      DetailStatusSink statusSink) {
    RunInBackground([state = DetailState(state), endpoints, sink = std::move(sink),
                     done = std::move(done), statusSink = std::move(statusSink)]() mutable {
        // The texts are shared with the window's (Qt's implicit sharing). This thread
        // lets go of every one of them before done() reports the end, and hands the
        // final texts over, so that whatever it released is released before the window
        // hears of the end.
        DetailState final;
        {
            DetailQuery query(state, endpoints, std::move(sink), std::move(statusSink));
            state = DetailState();
            query.run();
            final = query.state();
        }
        if (done) done(std::move(final));
    });
}

}  // namespace orvex
