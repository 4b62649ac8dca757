// orvex-cli detail DOMAIN: a left-button press and click of the detail panel's query
// button with the address text DOMAIN on a freshly started program (the values at
// their initial captions, the hidden first-result texts at "Text4").

#include "cli/Cli.h"
#include "core/probes/DetailQuery.h"

#include <QJsonObject>

#include <future>
#include <vector>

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

int RunDetail(Invocation& inv) {
    if (inv.arguments.size() != 1)
        return UsageError(QString::fromUtf8(kUsage), QStringLiteral("detail takes one domain"));

    DetailState state = DetailState::Initial(inv.arguments[0]);
    ApplyPressReset(state);
    std::promise<DetailState> finished;
    StartDetailQuery(state, inv.endpoints, {},
                     [&finished](const DetailState& s) { finished.set_value(s); });
    const DetailState result = finished.get_future().get();

    if (inv.json()) {
        QJsonObject doc;
        for (DetailLabel l : ShownLabels()) doc.insert(DetailKey(l), result[l]);
        PrintJson(doc);
    } else {
        for (DetailLabel l : ShownLabels()) PrintText(DetailName(l) + QStringLiteral(": ") + result[l]);
    }
    return kOk;
}

const CliCommand registration({"detail", kUsage, {}, {}, RunDetail});

}  // namespace
}  // namespace orvex::cli
