#include "core/probes/ProbeTable.h"

#include <QMutex>

#include "core/fetch/BoundedValue.h"
#include "core/fetch/HostPace.h"
#include "core/fetch/MarkerSearch.h"

namespace orvex {
namespace {

using G = ProbeGroup;
using E = Endpoint;
using S = Slot;

// The Baidu result pages print either "找到相关网页…篇" or "相关结果…个"; the second
// form is tried only when the first found nothing.
constexpr QStringView kBaiduAltStart = u"相关结果";
constexpr QStringView kBaiduAltEnd = u"个";

// A row as written down here; ProbeRow holds its texts as QString.
struct BuiltInRow {
    ProbeGroup group;
    int order;
    Slot slot;
    Endpoint endpoint;
    QStringView path;
    QStringView start;
    QStringView end;
    QStringView fallbackStart = {};
    QStringView fallbackEnd = {};
};

// "：" in the two Yahoo start markers is the full-width colon; the blanks are ASCII.
constexpr std::array<BuiltInRow, kProbeRowCount> kBuiltIn = {{
    {G::Window, 1, S::ChinaRank, E::ChinaRank, u"/overview/Info.do?url=", u"_font_y2\">", u"<"},
    {G::Window, 2, S::AlexaRank, E::Alexa, u"/siteinfo/", u"margin-bottom:-2px;\"/>",
     u"</a></div>"},
    {G::Window, 3, S::SogouRank, E::SogouRank, u"/sogourank.php?ur=", u"sogourank=", u""},
    {G::Window, 4, S::SosoBacklinks, E::Soso, u"/q?w=link%3A", u"搜索到", u"项"},
    {G::Window, 5, S::BingIndexed, E::Bing, u"/search?q=site%3A", u"结果(共", u"条"},
    {G::Window, 6, S::YahooIndexed, E::Yahoo, u"/search?bwm=p&p=", u"收录的网页： 共 <strong>",
     u"</strong> 条"},

    {G::Worker1, 1, S::BaiduBacklinks, E::Baidu, u"/s?wd=domain%3A", u"找到相关网页", u"篇",
     kBaiduAltStart, kBaiduAltEnd},
    {G::Worker1, 2, S::BingBacklinks, E::Bing, u"/search?q=link%3A", u"结果(共", u"条"},
    {G::Worker1, 3, S::BaiduIndexed, E::Baidu, u"/s?wd=site%3A", u"找到相关网页", u"篇",
     kBaiduAltStart, kBaiduAltEnd},
    {G::Worker1, 4, S::GoogleIndexed, E::Google, u"/search?hl=zh-CN&q=site%3A", u"找到", u"条"},
    {G::Worker1, 5, S::GoogleBacklinks, E::Google, u"/search?hl=zh-CN&q=link%3A", u"找到", u"条"},
    {G::Worker1, 6, S::SosoIndexed, E::Soso, u"/q?w=site%3A", u"搜索到", u"项"},

    {G::Worker2, 1, S::YoudaoIndexed, E::Youdao, u"/search?q=site%3A", u"共", u"条"},
    {G::Worker2, 2, S::YoudaoBacklinks, E::Youdao, u"/search?q=inlink%3A", u"共", u"条"},

    {G::Worker3, 1, S::SogouIndexed, E::Sogou, u"/web?query=site%3A", u"找到", u"<!--resultbarn"},
    {G::Worker3, 2, S::YahooBacklinks, E::Yahoo, u"/search?bwm=i&p=",
     u"链向该地址的网页： 共 <strong>", u"</strong> 条"},
    {G::Worker3, 3, S::SogouBacklinks, E::Sogou, u"/web?query=link%3A", u"找到", u"<!--resultbarn"},
    // 360搜索 prints "找到相关结果约1,760个" under its results, and for a "site:" query
    // also "该网站约1,760个网页被360搜索收录" in its box about the site.
    {G::Worker3, 4, S::So360Indexed, E::So360, u"/s?q=site%3A", u"找到相关结果约", u"个",
     u"该网站约", u"个网页"},
    {G::Worker3, 5, S::So360Backlinks, E::So360, u"/s?q=link%3A", u"找到相关结果约", u"个"},
}};

ProbeRows BuildBuiltIn() {
    ProbeRows rows{};
    for (std::size_t i = 0; i < kProbeRowCount; ++i) {
        const BuiltInRow& r = kBuiltIn[i];
        rows[i] = ProbeRow{r.group,
                           r.order,
                           r.slot,
                           r.endpoint,
                           r.path.toString(),
                           r.start.toString(),
                           r.end.toString(),
                           r.fallbackStart.toString(),
                           r.fallbackEnd.toString(),
                           ProbeSource::BuiltIn,
                           BuiltInPatterns(SlotKey(r.slot))};
    }
    return rows;
}

QMutex g_activeMutex;
std::optional<ProbeRows> g_active;            // nullopt: the built-in table
std::optional<RetiredSlots> g_activeRetired;  // nullopt: the built-in ones

// Every slot but the PageRank has exactly one row.
constexpr bool EverySlotHasOneRow() {
    for (std::size_t k = 0; k < kSlotCount; ++k) {
        int rows = 0;
        for (const BuiltInRow& r : kBuiltIn) rows += r.slot == Slot(k);
        if (rows != (Slot(k) == Slot::PageRank ? 0 : 1)) return false;
    }
    return true;
}
static_assert(EverySlotHasOneRow(), "a probe row for every slot but the PageRank's");

}  // namespace

const ProbeRows& OverviewProbeTable() {
    static const ProbeRows table = BuildBuiltIn();
    return table;
}

ProbeRows ActiveProbeTable() {
    QMutexLocker lock(&g_activeMutex);
    return g_active ? *g_active : OverviewProbeTable();
}

void SetActiveProbeTable(const ProbeRows& table) {
    QMutexLocker lock(&g_activeMutex);
    g_active = table;
}

RetiredSlots BuiltInRetiredSlots() {
    RetiredSlots retired{};
    for (std::size_t k = 0; k < kSlotCount; ++k)
        retired[k] = !BuiltInRetiredReason(Slot(k)).isEmpty();
    return retired;
}

RetiredSlots ActiveRetiredSlots() {
    QMutexLocker lock(&g_activeMutex);
    return g_activeRetired ? *g_activeRetired : BuiltInRetiredSlots();
}

void SetActiveRetiredSlots(const RetiredSlots& retired) {
    QMutexLocker lock(&g_activeMutex);
    g_activeRetired = retired;
}

SlotStatus RetiredStatus(Slot slot) {
    const QString reason = BuiltInRetiredReason(slot);
    return {ProbeState::Retired, reason.isEmpty() ? RetiredByUserReason() : reason};
}

std::vector<const ProbeRow*> GroupRows(const ProbeRows& table, ProbeGroup group) {
    std::vector<const ProbeRow*> rows;
    for (const ProbeRow& row : table)
        if (row.group == group) rows.push_back(&row);
    return rows;
}

std::vector<const ProbeRow*> GroupRows(ProbeGroup group) {
    return GroupRows(OverviewProbeTable(), group);
}

const ProbeRow* FindProbeRow(const ProbeRows& table, Slot slot) {
    for (const ProbeRow& row : table)
        if (row.slot == slot) return &row;
    return nullptr;
}

const ProbeRow* FindProbeRow(Slot slot) { return FindProbeRow(OverviewProbeTable(), slot); }

QString ProbeSourceName(ProbeSource source) {
    return source == ProbeSource::ProbesIni ? QStringLiteral("probes.ini")
                                            : QStringLiteral("built-in");
}

QString ProbePrefix(const ProbeRow& row, const Endpoints& endpoints) {
    return endpoints.url(row.endpoint, row.path);
}

PageService ProbeService(Endpoint endpoint, const SignatureTable& signatures) {
    return {ServiceName(endpoint), signatures[std::size_t(endpoint)]};
}

ProbeReading ReadSlot(const ProbeRow& row, ProbePage page, const PageService& service,
                      bool propose) {
    ProbeReading r;
    r.slot = row.slot;
    r.page = std::move(page);
    const ProbePage& p = r.page;
    auto settle = [&r, &row](const SlotStatus& status) {
        // No figure from the row's markers: the fallback pair counts as tried, as it
        // always did (its "X" is reported too).
        if (status.state != ProbeState::Ok && row.hasFallback() && !r.fallback)
            r.fallback = ProbeOutcome{kNotFound, status};
        r.status = status;
        r.first.status = status;
        if (r.fallback) r.fallback->status = status;
        return r;
    };
    r.first.value = kNotFound;
    if (!p.fetch.ok) return settle(NoPageStatus(p.fetch, service.name));

    const VisibleText visible = ExtractVisibleText(p.text);
    const MarkerCut firstCut = CutBetweenMarkers(p.text, row.start, row.end);
    r.first.startFound = firstCut.startFound;
    r.first.endFound = firstCut.endFound;
    if (const std::optional<SlotStatus> refused =
            RefusalOf(p.fetch, p.text, visible.folded, service))
        return settle(*refused);

    const SlotStatus found{ProbeState::Ok, FoundReason(service.name)};
    for (qsizetype k = 0; k < row.patterns.size(); ++k) {
        const std::optional<CountPattern> pattern = ParseCountPattern(row.patterns[k]);
        if (!pattern) continue;
        if (const std::optional<NumberMatch> m = MatchCountPattern(visible, *pattern)) {
            r.value = BoundValue(m->printed);
            r.first.value = r.value;
            r.digits = m->digits;
            r.context = m->context;
            r.rule = QStringLiteral("pattern ") + QString::number(k + 1);
            return settle(found);
        }
    }

    // The markers, then the fallback pair: a figure only when the cut is one number.
    bool markersFound = false;
    auto figureOf = [&](const MarkerCut& cut, ProbeOutcome& outcome) {
        outcome.value = kNotFound;
        if (!cut.segment) return false;
        markersFound = true;
        const std::optional<CutFigure> figure = ReadCutFigure(*cut.segment);
        if (!figure) return false;
        outcome.value = BoundValue(figure->shown);
        r.value = outcome.value;
        r.digits = figure->digits;
        const qsizetype at = FindMarker(visible.text, figure->printed);
        r.context = at < 0 ? QString() : ContextAround(visible, at, at + figure->printed.size());
        return true;
    };
    if (figureOf(firstCut, r.first)) {
        r.rule = QStringLiteral("markers");
        return settle(found);
    }
    if (row.hasFallback()) {
        r.fallback = ProbeOutcome{};
        const MarkerCut cut = CutBetweenMarkers(p.text, row.fallbackStart, row.fallbackEnd);
        r.fallback->startFound = cut.startFound;
        r.fallback->endFound = cut.endFound;
        if (figureOf(cut, *r.fallback)) {
            r.rule = QStringLiteral("fallback");
            return settle(found);
        }
    }
    r.context = CountWordContext(visible);
    const SlotStatus none = NoFigureStatus(p.fetch, service, markersFound);
    if (propose && none.state == ProbeState::NotFound) r.proposals = ProposeCountPatterns(visible);
    return settle(none);
}

void RunProbeRow(const ProbeRow& row, const ProbeContext& context, const ProbeReporter& report) {
    if (context.retired[SlotIndex(row.slot)]) {
        // Nothing is asked of a service that is gone.
        const SlotStatus status = RetiredStatus(row.slot);
        report.value(row.slot, kRetired);
        if (report.state) report.state(row.slot, status);
        if (report.reading) {
            ProbeReading reading;
            reading.slot = row.slot;
            reading.page.url = RequestUrl(ProbePrefix(row, context.endpoints) + context.domain);
            reading.first.value = kRetired;
            reading.first.status = status;
            reading.value = kRetired;
            reading.status = status;
            report.reading(reading);
        }
        return;
    }
    const PageService service = ProbeService(row.endpoint, context.signatures);
    const ProbeReading reading = ReadSlot(
        row, ReadResultPage(ProbePrefix(row, context.endpoints) + context.domain, context.fetch),
        service, context.propose);
    // A row with a fallback shows "X" first when the fallback pair is what read it,
    // as the slot did when the fallback was a second probe.
    if (reading.fallback) report.value(row.slot, kNotFound);
    report.value(row.slot, reading.value);
    // A verification page served with a success status is a refusal the fetcher cannot
    // see by itself (it pauses a host on 429 on its own): the host's pace hears of it.
    const FetchResult& sent = reading.page.fetch;
    if (reading.status.state == ProbeState::Blocked && sent.ok && sent.httpStatus != 429)
        ReportHostRefusal(reading.page.url, sent.retryAfter);
    if (report.state) report.state(row.slot, reading.status);
    if (report.reading) report.reading(reading);
}

void RunProbeGroup(ProbeGroup group, const ProbeContext& context, const ProbeReporter& report) {
    for (const ProbeRow* row : GroupRows(context.table, group)) RunProbeRow(*row, context, report);
}

void RunProbeGroup(ProbeGroup group, const QString& domain, const Endpoints& endpoints,
                   const std::function<void(Slot, const QString&)>& report) {
    ProbeContext context;
    context.domain = domain;
    context.endpoints = endpoints;
    RunProbeGroup(group, context, ProbeReporter{report, {}});
}

}  // namespace orvex
