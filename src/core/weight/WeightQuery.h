#pragma once
// The Baidu weight query, shared by the weight window and orvex-cli: the summary of
// the Aizhan Baidu-weight page (FillWeightSummary), the set-up of the keyword list
// from the keyword count (SetUpKeywordList) and the fifteen keyword passes
// (FillKeywordList). The page is asked once per query: the keyword passes cut the
// same bytes the summary was cut from. The request has the overview's budget
// (QueryBudget): it never waits beyond [fetch] query_deadline_ms.
//
// The query never touches a widget: it reports to a sink "summary text X now
// shows V", "the list is rebuilt with n placeholder rows" and "cell (row, column) now
// shows V", on the thread that runs it, in order. The window applies the reports on
// the window thread through queued calls.

#include <QString>
#include <QStringList>
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "core/base/Endpoints.h"
#include "core/fetch/Fetch.h"
#include "core/fetch/ProbeState.h"

namespace orvex {

// The summary of the weight window, by what each text holds.
enum class WeightLabel : int {
    Weight,        // the Baidu weight value, beside "百度权重："
    KeywordCount,  // hidden: the keyword count, the row count the keyword list is built with
    CountLine,     // "共检查到" + keyword count + "条"
    TrafficLine,   // "百度能给该站带来：" + traffic + "/IP"
    SnapshotLine,  // "百度快照：" + snapshot date
    IndexedLine,   // "百度收录共：" + indexed pages
};
inline constexpr std::size_t kWeightLabelCount = 6;

// What the outside world calls each text: the key of the CLI's weight document and
// its name for people in the CLI's text output.
struct WeightLabelNames {
    const char* key;   // "traffic_line"
    const char* name;  // "流量" (UTF-8)
};
inline constexpr std::array<WeightLabelNames, kWeightLabelCount> kWeightLabelTable = {{
    {"weight", "百度权重"},
    {"keyword_count", "关键字数"},
    {"count_line", "关键字"},
    {"traffic_line", "流量"},
    {"snapshot_line", "快照"},
    {"indexed_line", "收录"},
}};
inline QString WeightKey(WeightLabel l) {
    return QString::fromLatin1(kWeightLabelTable[std::size_t(l)].key);
}
inline QString WeightName(WeightLabel l) {
    return QString::fromUtf8(kWeightLabelTable[std::size_t(l)].name);
}

// The texts of the summary at one moment.
struct WeightSummaryState {
    std::array<QString, kWeightLabelCount> texts;
    QString& operator[](WeightLabel l) { return texts[std::size_t(l)]; }
    const QString& operator[](WeightLabel l) const { return texts[std::size_t(l)]; }
    // As the window loads: the weight "0", the lines empty, the keyword count "10".
    static WeightSummaryState Initial();
};

// The keyword list.
inline constexpr int kKeywordColumnCount = 6;
inline constexpr int kMaxKeywordRows = 15;
// Headers with their blanks, and widths in pixels.
QStringList KeywordHeadersAtLoad();
QStringList KeywordHeadersAfterSetUp();
inline constexpr std::array<int, kKeywordColumnCount> kKeywordColumnWidths = {40,  125, 90,
                                                                              105, 80,  270};

// The row count the list is built with, read from the keyword count: not a number, or above 15,
// gives 15; digit-group commas are accepted; rows 1..n are the whole numbers up to the
// count, so a count below 1 gives none.
int KeywordRowCount(const QString& keywordCount);

// One row as SetUpKeywordList leaves it: the row number, then "1".."5".
std::array<QString, kKeywordColumnCount> PlaceholderRow(int row);

struct KeywordCell {
    int column;  // 1-based, 2..6
    QString text;
};
// The cells pass i (1..15) writes, in the order they are written (columns 2, 4, 5, 6,
// 3); a piece that cannot be cut gives no cell, so its placeholder stays.
std::vector<KeywordCell> KeywordPass(const QString& page, int i);

// The summary cuts of a page: each text that a successful cut sets, with its value, in
// the order they are set.
std::vector<std::pair<WeightLabel, QString>> SummaryTexts(const QString& page);

// "http://" + Aizhan host + "/baidu/" + domain, the domain as typed.
QString WeightPageUrl(const Endpoints& endpoints, const QString& domain);
// The Baidu search for a keyword of the list: "http://" + Baidu host + "/s?wd=" + the
// keyword percent-encoded as UTF-8. The keyword comes from a remote page, so every
// character that could change what the address means ("&", "#", "/", blanks, ...) is
// encoded.
QString KeywordSearchUrl(const Endpoints& endpoints, const QString& keyword);
// The tooltip of the list over cell (column 1..6) of row rowNumber (1-based):
// the row number for column 1, the cell text and "  双击查看" for the others.
QString KeywordToolTip(int column, int rowNumber, const QString& cellText);

// The list's content, for the CLI and for tests: rows of six cell texts.
struct KeywordTable {
    std::vector<std::array<QString, kKeywordColumnCount>> rows;
    void setUp(int rowCount);
    // false (nothing written) when the row does not exist.
    bool write(int row, int column, const QString& text);
};

// The two readings of the weight page: the summary, and the keyword list.
enum class WeightPage { Summary, KeywordList };

struct WeightSink {
    std::function<void(WeightLabel label, const QString& text)> summaryText;
    std::function<void(int rowCount)> keywordListSetUp;
    std::function<void(int row, int column, const QString& text)> keywordCell;
    // After the cuts of each reading: the state of the page as far as the query has
    // read it (ok once any value was cut from it, not_found when none was, blocked or
    // failed when it could not be read: "爱站无法连接"), as the overview's slots have
    // it. The last report is the state of the query's page. May be empty.
    std::function<void(WeightPage page, const SlotStatus& status)> pageRead;
};

class WeightQuery {
public:
    // domain: the text of the domain box; summary: the window's summary texts;
    // listRows: the rows the list has now (FillKeywordList on its own writes into those).
    WeightQuery(const QString& domain, const WeightSummaryState& summary, int listRows,
                const Endpoints& endpoints, WeightSink sink);

    // Each blocks on its fetch: run them on a background thread. None fails: a failed
    // fetch is an empty page, every cut of it fails and nothing it would set changes.
    void FillWeightSummary();  // the summary, then SetUpKeywordList()
    void SetUpKeywordList();   // the list rebuilt from the keyword count, then FillKeywordList()
    void FillKeywordList();    // fifteen passes over a page of its own

    const WeightSummaryState& summary() const { return m_summary; }
    int listRows() const { return m_rows; }

private:
    // The page of the domain as text, fetched on the first call, the same text after.
    const QString& pageText();
    // Tells the sink what the reading `which` made of the page.
    void reportPage(WeightPage which, bool valueFound);

    QString m_domain;
    WeightSummaryState m_summary;
    int m_rows;
    Endpoints m_endpoints;
    WeightSink m_sink;
    std::optional<FetchResult> m_fetch;  // the page's request, once made (body dropped)
    QString m_text;                      // its text, decoded as gb2312
    bool m_anyValueCut = false;
};

enum class WeightStep { FillWeightSummary, SetUpKeywordList, FillKeywordList };

// Runs one of the three operations (with those it hands over to) on a background
// thread (RunInBackground);
// done() follows the last report, on that thread.
void StartWeightQuery(WeightStep step, const QString& domain, const WeightSummaryState& summary,
                      int listRows, const Endpoints& endpoints, WeightSink sink,
                      std::function<void()> done);

}  // namespace orvex
