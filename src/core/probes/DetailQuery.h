#pragma once
// The Baidu and Google detail query, shared by the detail panel and orvex-cli.
//
// The query reads a snapshot of the texts it depends on (the address text, the twelve
// value labels, Label17 and the scratch texts Text11 and Text14), fetches its pages one
// after the other and reports every text it sets to a sink: "control X now shows V".
// It never touches a widget. The domain is taken from the address text once, when the
// query starts (after the lower-casing of step 1); the window applies the reports on
// the window thread in the order they were made.

#include "core/base/Endpoints.h"

#include <QString>

#include <array>
#include <cstddef>
#include <functional>

namespace orvex {

// The controls the detail query reads and writes, by objectName.
enum class DetailControl : int {
    Combo1,    // the address box of the main window
    Label84, Label85, Label86, Label87, Label88, Label89,   // Baidu row
    Label28, Label56, Label27, Label57, Label74, Label94,   // Google row
    Label17,   // the home page's title, on the main window
    Text11,    // scratch: the block of the first Baidu result
    Text14,    // scratch: the host of the first Google result
};
inline constexpr std::size_t kDetailControlCount = 16;

QString DetailControlName(DetailControl control);

// The twelve value labels in the order of the panel: Baidu row, then Google row.
inline constexpr std::array<DetailControl, 12> kDetailValueLabels = {
    DetailControl::Label84, DetailControl::Label85, DetailControl::Label86,
    DetailControl::Label87, DetailControl::Label88, DetailControl::Label89,
    DetailControl::Label28, DetailControl::Label56, DetailControl::Label27,
    DetailControl::Label57, DetailControl::Label74, DetailControl::Label94,
};

// What a press of any mouse button over Command7 sets to "-", in this order.
inline constexpr std::array<DetailControl, 10> kPressResetOrder = {
    DetailControl::Label84, DetailControl::Label85, DetailControl::Label86,
    DetailControl::Label87, DetailControl::Label88, DetailControl::Label89,
    DetailControl::Label56, DetailControl::Label28, DetailControl::Label57,
    DetailControl::Label27,
};

// The value texts of the panel.
namespace detail_text {
inline const QString kNothing = QStringLiteral("-");
inline const QString kScratchInitial = QStringLiteral("Text4");
inline const QString kHomeFirst = QStringLiteral("首页第一");
inline const QString kBaiduNotFirst = QStringLiteral("不在第一位");
inline const QString kGoogleNotFirst = QStringLiteral("不在第一");
inline const QString kNoTitle = QStringLiteral("标题无法获取");
inline const QString kNoPages = QStringLiteral("收录0页");
inline const QString kFewPages = QStringLiteral("0或小于10页");
inline const QString kNoSnapshotToday = QStringLiteral("今日无快照");
}  // namespace detail_text

// The texts of the detail controls at one moment.
struct DetailState {
    std::array<QString, kDetailControlCount> texts;

    QString& operator[](DetailControl c) { return texts[std::size_t(c)]; }
    const QString& operator[](DetailControl c) const { return texts[std::size_t(c)]; }

    // A freshly started program with address in the address box: the labels at their
    // initial captions ("-", Label88 "首页快照", Label74 "最新一篇"), Label17 empty,
    // the scratch texts "Text4".
    static DetailState Initial(const QString& address);
};

// Sets the ten labels of the press reset to "-" in state, reporting each to sink
// (may be empty).
using DetailSink = std::function<void(DetailControl control, const QString& text)>;
void ApplyPressReset(DetailState& state, const DetailSink& sink = {});

class DetailQuery {
public:
    // sink is called on the thread that runs run(), once for every text the query
    // sets, in order (a text set to its current value is reported too).
    DetailQuery(const DetailState& state, const Endpoints& endpoints, DetailSink sink);

    // The fifteen steps. Blocks on its fetches (seven pages and one or two count
    // probes): run it on a background thread. Never fails; a failed fetch is an empty
    // page, a failed cut leaves its target as it was.
    void run();

    // The texts as the query has left them so far.
    const DetailState& state() const { return m_state; }

private:
    void set(DetailControl control, const QString& text);
    // Assigns a cut when it succeeded; a failed cut leaves the control unchanged.
    void setCut(DetailControl control, const QString& page, const QString& start, const QString& end);

    DetailState m_state;
    Endpoints m_endpoints;
    DetailSink m_sink;
    QString m_domain;
};

// Runs a detail query on a background thread (RunInBackground). sink gets every text
// in order on that thread; done() follows the last of them on the same thread.
void StartDetailQuery(const DetailState& state, const Endpoints& endpoints, DetailSink sink,
                      std::function<void(const DetailState& finalState)> done);

}  // namespace orvex
