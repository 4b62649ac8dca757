#include "core/weight/WeightQuery.h"

#include <QUrl>
#include <cmath>

#include "core/base/BackgroundThreads.h"
#include "core/fetch/Fetch.h"
#include "core/fetch/ProbeState.h"
#include "core/fetch/QueryBudget.h"
#include "core/probes/CutBetween.h"
#include "core/probes/VerificationSignatures.h"

namespace orvex {
namespace {

// Aizhan marks the keyword and the page title of each entry as nofollow links and
// right-aligns the search volume and the Baidu total; the first of each belongs to
// the page's own header, so entry i uses occurrences 2i and 2i + 1.
const QString kLinkStart = QStringLiteral("nofollow\">");
const QString kRightStart = QStringLiteral("right\">");
const QString kRankStart = QStringLiteral("<td>第");
const QString kRankEnd = QStringLiteral("位<");
const QString kTagStart = QStringLiteral("<");

}  // namespace

WeightSummaryState WeightSummaryState::Initial() {
    WeightSummaryState s;
    s[WeightLabel::Weight] = QStringLiteral("0");
    s[WeightLabel::KeywordCount] = QStringLiteral("10");
    return s;
}

QStringList KeywordHeadersAtLoad() {
    return {QStringLiteral("序号"),       QStringLiteral("  (靠前)关键字"),
            QStringLiteral("百度排名"),   QStringLiteral("关键字搜索热度"),
            QStringLiteral("百度总收录"), QStringLiteral("    页面标题")};
}

QStringList KeywordHeadersAfterSetUp() {
    QStringList h = KeywordHeadersAtLoad();
    h[5] = QStringLiteral("    页面标题      最多列出45条");
    return h;
}

int KeywordRowCount(const QString& keywordCount) {
    const std::optional<QString> plain = PlainNumber(keywordCount);
    if (!plain) return kMaxKeywordRows;
    const double count = plain->toDouble();
    if (count > kMaxKeywordRows) return kMaxKeywordRows;
    if (count < 1) return 0;
    return int(std::floor(count));
}

std::array<QString, kKeywordColumnCount> PlaceholderRow(int row) {
    return {QString::number(row), QStringLiteral("1"), QStringLiteral("2"),
            QStringLiteral("3"),  QStringLiteral("4"), QStringLiteral("5")};
}

std::vector<KeywordCell> KeywordPass(const QString& page, int i) {
    std::vector<KeywordCell> cells;
    const std::optional<QString> keyword = CutBetween(page, kLinkStart, kTagStart, 2 * i);
    const std::optional<QString> rank = CutBetween(page, kRankStart, kRankEnd, i);
    const std::optional<QString> title = CutBetween(page, kLinkStart, kTagStart, 2 * i + 1);
    const std::optional<QString> volume = CutBetween(page, kRightStart, kTagStart, 2 * i + 1);
    const std::optional<QString> results = CutBetween(page, kRightStart, kTagStart, 2 * i);
    if (keyword) cells.push_back({2, *keyword});
    if (volume) cells.push_back({4, *volume + QStringLiteral("次/日")});
    if (results) cells.push_back({5, *results});
    if (title) cells.push_back({6, *title});
    if (rank) {
        QString piece = *rank;
        piece.replace(u' ', u'|');
        cells.push_back({3, QStringLiteral("第") + piece + QStringLiteral("位")});
    }
    return cells;
}

std::vector<std::pair<WeightLabel, QString>> SummaryTexts(const QString& page) {
    std::vector<std::pair<WeightLabel, QString>> out;
    auto cut = [&page](const QString& start, const QString& end) {
        return CutBetween(page, start, end, 1);
    };
    if (auto weight = cut(QStringLiteral("百度权重值为"), QStringLiteral("，")))
        out.emplace_back(WeightLabel::Weight, *weight);
    if (auto count = cut(QStringLiteral("累计找到 <span style=\"color:#F00\">"), kTagStart)) {
        out.emplace_back(WeightLabel::CountLine,
                         QStringLiteral("共检查到") + *count + QStringLiteral("条"));
        out.emplace_back(WeightLabel::KeywordCount, *count);
    }
    if (auto traffic = cut(QStringLiteral("流量为：<span style=\"color:#F00\">"), kTagStart))
        out.emplace_back(WeightLabel::TrafficLine,
                         QStringLiteral("百度能给该站带来：") + *traffic + QStringLiteral("/IP"));
    if (auto date = cut(QStringLiteral("快照日期："), QStringLiteral(" ")))
        out.emplace_back(WeightLabel::SnapshotLine, QStringLiteral("百度快照：") + *date);
    if (auto pages = cut(QStringLiteral("收录数："), QStringLiteral(" ")))
        out.emplace_back(WeightLabel::IndexedLine, QStringLiteral("百度收录共：") + *pages);
    return out;
}

QString WeightPageUrl(const Endpoints& endpoints, const QString& domain) {
    return endpoints.url(Endpoint::Aizhan, QStringLiteral("/baidu/") + domain);
}

QString KeywordSearchUrl(const Endpoints& endpoints, const QString& keyword) {
    return endpoints.url(
        Endpoint::Baidu,
        QStringLiteral("/s?wd=") + QString::fromLatin1(QUrl::toPercentEncoding(keyword)));
}

QString KeywordToolTip(int column, int rowNumber, const QString& cellText) {
    if (column == 1) return QString::number(rowNumber);
    return cellText + QStringLiteral("  双击查看");
}

void KeywordTable::setUp(int rowCount) {
    rows.clear();
    for (int i = 1; i <= rowCount; ++i) rows.push_back(PlaceholderRow(i));
}

bool KeywordTable::write(int row, int column, const QString& text) {
    if (row < 1 || row > int(rows.size()) || column < 1 || column > kKeywordColumnCount)
        return false;
    rows[std::size_t(row - 1)][std::size_t(column - 1)] = text;
    return true;
}

WeightQuery::WeightQuery(const QString& domain, const WeightSummaryState& summary, int listRows,
                         const Endpoints& endpoints, WeightSink sink)
    : m_domain(domain),
      m_summary(summary),
      m_rows(listRows),
      m_endpoints(endpoints),
      m_sink(std::move(sink)) {}

const QString& WeightQuery::pageText() {
    if (!m_fetch) {
        // One request per query, bounded by the query's deadline like every page.
        QueryBudget budget(m_endpoints.queryDeadlineMs, nullptr);
        FetchResult fetch = budget.fetch(WeightPageUrl(m_endpoints, m_domain));
        // A failed fetch is the empty page: every cut of it fails.
        if (fetch.ok)
            m_text = BytesToText(fetch.body, QStringLiteral("gb2312")).value_or(QString());
        fetch.body = QByteArray();
        m_fetch = std::move(fetch);
    }
    return m_text;
}

void WeightQuery::reportPage(WeightPage which, bool valueFound) {
    m_anyValueCut = m_anyValueCut || valueFound;
    if (!m_sink.pageRead) return;
    const PageService service{ServiceName(Endpoint::Aizhan),
                              ActiveSignatures()[std::size_t(Endpoint::Aizhan)]};
    m_sink.pageRead(which, JudgePage(*m_fetch, m_text, m_anyValueCut, service));
}

void WeightQuery::FillWeightSummary() {
    const QString& page = pageText();
    const auto texts = SummaryTexts(page);
    for (const auto& [label, text] : texts) {
        m_summary[label] = text;
        if (m_sink.summaryText) m_sink.summaryText(label, text);
    }
    reportPage(WeightPage::Summary, !texts.empty());
    SetUpKeywordList();
}

void WeightQuery::SetUpKeywordList() {
    m_rows = KeywordRowCount(m_summary[WeightLabel::KeywordCount]);
    if (m_sink.keywordListSetUp) m_sink.keywordListSetUp(m_rows);
    FillKeywordList();
}

void WeightQuery::FillKeywordList() {
    const QString& page = pageText();
    // Fifteen passes whatever the list holds; a pass for a row the list does not have
    // writes nothing, so it is not cut at all.
    bool any = false;
    for (int i = 1; i <= kMaxKeywordRows && i <= m_rows; ++i) {
        for (const KeywordCell& cell : KeywordPass(page, i)) {
            any = true;
            if (m_sink.keywordCell) m_sink.keywordCell(i, cell.column, cell.text);
        }
    }
    reportPage(WeightPage::KeywordList, any);
}

void StartWeightQuery(WeightStep step, const QString& domain, const WeightSummaryState& summary,
                      int listRows, const Endpoints& endpoints, WeightSink sink,
                      std::function<void()> done) {
    RunInBackground([domain = QString(domain), summary = WeightSummaryState(summary), listRows,
                     endpoints, step, sink = std::move(sink), done = std::move(done)]() mutable {
        // The texts are shared with the window's: every one is let go of before done()
        // reports the end, so that the window never frees one this thread still holds.
        {
            WeightQuery query(domain, summary, listRows, endpoints, std::move(sink));
            domain = QString();
            summary = WeightSummaryState();
            switch (step) {
                case WeightStep::FillWeightSummary:
                    query.FillWeightSummary();
                    break;
                case WeightStep::SetUpKeywordList:
                    query.SetUpKeywordList();
                    break;
                case WeightStep::FillKeywordList:
                    query.FillKeywordList();
                    break;
            }
        }
        if (done) done();
    });
}

}  // namespace orvex
