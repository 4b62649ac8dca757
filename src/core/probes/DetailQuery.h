#pragma once
// The Baidu and Google detail query, shared by the detail panel and orvex-cli.
//
// The query reads a snapshot of the texts it depends on (the address text, the twelve
// values of the panel, the home page's title and the two hidden texts that carry the
// first results over from one query to the next), fetches its pages and reports every
// text it sets to a sink: "this text now shows V", and beside it why: the state of the
// page the text came from (ok, not_found, blocked, failed, as the overview's slots). It
// never touches a widget. The domain is taken from the address text once, when the
// query starts (after the lower-casing of a leading capital); the window applies the
// reports on the window thread in the order they were made.
//
// Baidu and Google are asked side by side, each engine's pages one after the other
// (PerHostRunner), every page once: Baidu's "site:" page gives both the total and the
// first result. The query has the overview's budget (QueryBudget): an engine that
// could not be reached or timed out is not asked again, and after
// [fetch] query_deadline_ms every page still to come is failed at once.

#include <QString>
#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

#include "core/base/Endpoints.h"
#include "core/fetch/Fetch.h"
#include "core/fetch/ProbeState.h"

namespace orvex {

// The texts the detail query reads and writes, by what each holds.
enum class DetailLabel : int {
    Address,   // the main window's address box
    BaiduDay,  // Baidu row: pages indexed in the last day, week, month, all of them,
    BaiduWeek,
    BaiduMonth,
    BaiduAll,
    BaiduSnapshot,   // the latest snapshot date,
    BaiduHomeFirst,  // whether the home page is the first "site:" result
    GoogleDay,       // Google row, the same six columns
    GoogleWeek,
    GoogleMonth,
    GoogleAll,
    GoogleSnapshot,
    GoogleHomeFirst,
    Title,            // the home page's title, shown on the main window
    BaiduFirstBlock,  // hidden: the markup of the first Baidu "site:" result
    GoogleFirstHost,  // hidden: the host of the first Google result
};
inline constexpr std::size_t kDetailLabelCount = 16;

// What the outside world calls each text: the key of the CLI's detail document and
// its name for people in the CLI's text output.
struct DetailLabelNames {
    const char* key;   // "baidu_week"
    const char* name;  // "百度一星期收录" (UTF-8)
};
inline constexpr std::array<DetailLabelNames, kDetailLabelCount> kDetailLabelTable = {{
    {"address", "地址"},
    {"baidu_day", "百度今日收录"},
    {"baidu_week", "百度一星期收录"},
    {"baidu_month", "百度一月收录"},
    {"baidu_all", "百度所有收录"},
    {"baidu_snapshot", "百度最新快照"},
    {"baidu_home_first", "百度site:首页"},
    {"google_day", "谷歌今日收录"},
    {"google_week", "谷歌一星期收录"},
    {"google_month", "谷歌一月收录"},
    {"google_all", "谷歌所有收录"},
    {"google_snapshot", "谷歌最新快照"},
    {"google_home_first", "谷歌site:首页"},
    {"title", "首页标题"},
    {"baidu_first_block", "百度第一条结果"},
    {"google_first_host", "谷歌第一条结果的主机"},
}};
inline QString DetailKey(DetailLabel l) {
    return QString::fromLatin1(kDetailLabelTable[std::size_t(l)].key);
}
inline QString DetailName(DetailLabel l) {
    return QString::fromUtf8(kDetailLabelTable[std::size_t(l)].name);
}

// The twelve values in the order of the panel: Baidu row, then Google row.
inline constexpr std::array<DetailLabel, 12> kDetailValueLabels = {
    DetailLabel::BaiduDay,  DetailLabel::BaiduWeek,      DetailLabel::BaiduMonth,
    DetailLabel::BaiduAll,  DetailLabel::BaiduSnapshot,  DetailLabel::BaiduHomeFirst,
    DetailLabel::GoogleDay, DetailLabel::GoogleWeek,     DetailLabel::GoogleMonth,
    DetailLabel::GoogleAll, DetailLabel::GoogleSnapshot, DetailLabel::GoogleHomeFirst,
};

// What a press of any mouse button over the query button sets to "-", in this order.
// The Google snapshot, the Google verdict and the title are left as they are.
inline constexpr std::array<DetailLabel, 10> kPressResetOrder = {
    DetailLabel::BaiduDay,    DetailLabel::BaiduWeek,     DetailLabel::BaiduMonth,
    DetailLabel::BaiduAll,    DetailLabel::BaiduSnapshot, DetailLabel::BaiduHomeFirst,
    DetailLabel::GoogleWeek,  DetailLabel::GoogleDay,     DetailLabel::GoogleAll,
    DetailLabel::GoogleMonth,
};

// The value texts of the panel.
namespace detail_text {
inline const QString kNothing = QStringLiteral("-");  // nothing found yet
inline const QString kZero = QStringLiteral("0");
inline const QString kScratchInitial = QStringLiteral("Text4");  // the hidden texts at start
inline const QString kBaiduSnapshotInitial = QStringLiteral("首页快照");
inline const QString kGoogleSnapshotInitial = QStringLiteral("最新一篇");
inline const QString kHomeFirst = QStringLiteral("首页第一");
inline const QString kBaiduNotFirst = QStringLiteral("不在第一位");
inline const QString kGoogleNotFirst = QStringLiteral("不在第一");
inline const QString kNoTitle = QStringLiteral("标题无法获取");
inline const QString kNoPages = QStringLiteral("收录0页");
inline const QString kFewPages = QStringLiteral("0或小于10页");
inline const QString kNoSnapshotToday = QStringLiteral("今日无快照");
}  // namespace detail_text

// The texts of the detail query at one moment.
struct DetailState {
    std::array<QString, kDetailLabelCount> texts;
    // Why each text shows what it shows: the state of the page it was cut from (or of
    // the value it was worked out from) and one sentence for people, as the overview's
    // slots have them ("百度返回安全验证页面（HTTP 200）"). Pending until a query sets it;
    // the query sets it for the twelve values and the title.
    std::array<SlotStatus, kDetailLabelCount> statuses;

    QString& operator[](DetailLabel l) { return texts[std::size_t(l)]; }
    const QString& operator[](DetailLabel l) const { return texts[std::size_t(l)]; }
    const SlotStatus& status(DetailLabel l) const { return statuses[std::size_t(l)]; }

    // Whether any of the twelve values came from a page that was read (ok or
    // not_found): false when every engine failed or refused.
    bool anyValueRead() const;

    // A freshly started program with address in the address box: the values at their
    // initial captions ("-", the snapshots "首页快照" and "最新一篇"), the title empty,
    // the hidden texts "Text4".
    static DetailState Initial(const QString& address);
};

// Sets the ten values of the press reset to "-" in state, reporting each to sink
// (may be empty).
using DetailSink = std::function<void(DetailLabel label, const QString& text)>;
using DetailStatusSink = std::function<void(DetailLabel label, const SlotStatus& status)>;
void ApplyPressReset(DetailState& state, const DetailSink& sink = {});

class QueryBudget;

class DetailQuery {
public:
    // sink is called once for every text the query sets, in order (a text set to its
    // current value is reported too); statusSink (may be empty) once for every status,
    // after the texts it explains. The two engines' reports come from two threads, one
    // call at a time: the order of the calls is the order the query made them.
    DetailQuery(const DetailState& state, const Endpoints& endpoints, DetailSink sink,
                DetailStatusSink statusSink = {});
    ~DetailQuery();

    // The whole query: the Baidu counts, total and first result beside the Google
    // counts and first result, then the not-found values. Blocks on its fetches (four
    // Baidu pages beside three Google pages): run it on a background thread. Never
    // fails; a failed fetch is an empty page, a failed cut leaves its target as it was.
    void run();

    // The texts as the query has left them so far.
    const DetailState& state() const { return m_state; }

private:
    struct Page;

    void set(DetailLabel label, const QString& text);
    void setStatus(DetailLabel label, const SlotStatus& status);
    // Assigns a cut when it succeeded; a failed cut leaves the text unchanged. Returns
    // whether the cut succeeded.
    bool setCut(DetailLabel label, const QString& text, const QString& start, const QString& end);
    // One request through the query's budget; the body is kept for the decoding.
    Page read(Endpoint endpoint, const QString& url);
    SlotStatus judge(const Page& page, const QString& text, bool valueFound) const;

    // The parts of run(): the domain first, then the two engines side by side, then
    // what is worked out from both.
    void takeDomain();
    void baiduPages();  // the three periods, then the "site:" page
    void baiduTotal(const Page& page);
    void baiduFirstResult(const Page& page);
    void googlePages();  // the day, the week and all pages, then the first result
    void googleFirstResult(const Page& allPagesPage);
    void googleMonthFromWeek();
    void notFoundValues();
    void googleSnapshot();

    DetailState m_state;
    Endpoints m_endpoints;
    DetailSink m_sink;
    DetailStatusSink m_statusSink;
    QString m_domain;
    std::unique_ptr<QueryBudget> m_budget;
    std::mutex m_reportMutex;  // one report at a time, in the order they are made
};

// Runs a detail query on a background thread (RunInBackground). sink and statusSink
// get every report in order, one at a time, from the query's threads; done() follows
// the last of them and is handed the final texts: the query keeps no text of its own
// by then (a done() that posts them on should move them).
void StartDetailQuery(const DetailState& state, const Endpoints& endpoints, DetailSink sink,
                      std::function<void(DetailState finalState)> done,
                      DetailStatusSink statusSink = {});

}  // namespace orvex
