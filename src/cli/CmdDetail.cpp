// orvex-cli detail DOMAIN: a left-button press and click of Command7 with the address
// text DOMAIN on a freshly started program (labels at their initial captions, the
// scratch texts at "Text4").

#include "cli/Cli.h"
#include "core/probes/DetailQuery.h"

#include <QJsonObject>

#include <future>

namespace orvex::cli {
namespace {

constexpr const char* kUsage = "detail [--json] DOMAIN";

int RunDetail(Invocation& inv) {
    if (inv.arguments.size() != 1)
        return UsageError(QString::fromUtf8(kUsage), QStringLiteral("detail takes one domain"));

    DetailState state = DetailState::Initial(inv.arguments[0]);
    ApplyPressReset(state);
    std::promise<DetailState> finished;
    StartDetailQuery(state, inv.endpoints, {},
                     [&finished](const DetailState& s) { finished.set_value(s); });
    const DetailState result = finished.get_future().get();

    // Everything the panel shows, and the address box; not the scratch texts.
    QList<DetailControl> shown = {DetailControl::Combo1};
    for (DetailControl c : kDetailValueLabels) shown.append(c);
    shown.append(DetailControl::Label17);

    if (inv.json()) {
        QJsonObject doc;
        for (DetailControl c : shown) doc.insert(DetailControlName(c), result[c]);
        PrintJson(doc);
    } else {
        for (DetailControl c : shown) PrintText(DetailControlName(c) + QStringLiteral(": ") + result[c]);
    }
    return kOk;
}

const CliCommand registration({"detail", kUsage, {}, {}, RunDetail});

}  // namespace
}  // namespace orvex::cli
