// orvex-cli detail DOMAIN: a left-button press and click of the detail panel's query
// button with the address text DOMAIN on a freshly started program (the values at
// their initial captions, the hidden first-result texts at "Text4").

#include <QJsonObject>
#include <QStringList>
#include <algorithm>
#include <future>
#include <vector>

#include "cli/Cli.h"
#include "cli/CycleRun.h"
#include "core/base/MessageLanguage.h"
#include "core/probes/DetailQuery.h"

namespace orvex::cli {
namespace {

constexpr const char* kUsage = "detail [--json] DOMAIN";

// What the document shows, in this order: the address box as the query left it, the
// twelve values and the title; not the hidden first-result texts.
std::vector<DetailLabel> ShownLabels() {
    std::vector<DetailLabel> shown = {DetailLabel::Address};
    shown.insert(shown.end(), kDetailValueLabels.begin(), kDetailValueLabels.end());
    shown.push_back(DetailLabel::Title);
    return shown;
}

bool IsValue(DetailLabel l) {
    return std::find(kDetailValueLabels.begin(), kDetailValueLabels.end(), l) !=
           kDetailValueLabels.end();
}

// One warning per reason of the values that could not be read, naming their keys.
void WarnUnread(const DetailState& result) {
    QStringList reasons;
    std::vector<QStringList> keys;
    for (DetailLabel l : kDetailValueLabels) {
        const SlotStatus& st = result.status(l);
        if (st.state != ProbeState::Failed && st.state != ProbeState::Blocked) continue;
        qsizetype at = reasons.indexOf(st.reason);
        if (at < 0) {
            reasons.append(st.reason);
            keys.emplace_back();
            at = reasons.size() - 1;
        }
        keys[std::size_t(at)].append(DetailKey(l));
    }
    for (qsizetype i = 0; i < reasons.size(); ++i)
        PrintError(Message("orvex-cli: warning: %1: %2 (%3)")
                       .arg(result[DetailLabel::Address], reasons[i],
                            keys[std::size_t(i)].join(QStringLiteral(", "))));
}

int RunDetail(Invocation& inv) {
    if (inv.arguments.size() != 1)
        return UsageError(QString::fromUtf8(kUsage), Message("detail takes one domain"));

    DetailState state = DetailState::Initial(inv.arguments[0]);
    ApplyPressReset(state);
    std::promise<DetailState> finished;
    StartDetailQuery(state, inv.endpoints, {},
                     [&finished](const DetailState& s) { finished.set_value(s); });
    const DetailState result = finished.get_future().get();

    WarnUnread(result);
    if (inv.json()) {
        QJsonObject doc;
        for (DetailLabel l : ShownLabels()) doc.insert(DetailKey(l), result[l]);
        QJsonObject states;
        for (DetailLabel l : kDetailValueLabels)
            states.insert(
                DetailKey(l),
                QJsonObject{{QStringLiteral("state"), ProbeStateName(result.status(l).state)},
                            {QStringLiteral("reason"), result.status(l).reason}});
        doc.insert(QStringLiteral("states"), states);
        PrintJson(doc);
    } else {
        for (DetailLabel l : ShownLabels()) {
            QString line = DetailName(l) + QStringLiteral(": ") + result[l];
            // The value keeps its own blanks; the reason stands apart from it.
            if (IsValue(l) && result.status(l).state != ProbeState::Ok)
                line += QStringLiteral("    [") + ProbeStateName(result.status(l).state) +
                        QStringLiteral("] ") + result.status(l).reason;
            PrintText(line);
        }
    }
    // No engine gave a page: an outage, not figures.
    return result.anyValueRead() ? kOk : kNothingLearned;
}

const CliCommand registration({"detail", kUsage, {}, {}, RunDetail});

}  // namespace
}  // namespace orvex::cli
