#include "core/windows/Links.h"

#include "core/probes/ProbeTable.h"
#include "core/base/Slots.h"

#include <optional>

namespace orvex {
namespace {

std::optional<Slot> slotNamed(const QString& name) {
    for (std::size_t i = 0; i < kSlotCount; ++i)
        if (name == QLatin1String(kSlotTable[i].objectName)) return Slot(int(i));
    return std::nullopt;
}

// The page behind a slot: the fourteen engine values and the Alexa rank open the very
// page their probe reads, so the path comes from the probe table. The ChinaRank value
// has no page a browser user could read and opens a plain Baidu search instead; the
// Sogou rank opens the Sogou backlink search. The PageRank has no link.
QString linkForSlot(Slot slot, const Endpoints& endpoints, const QString& domain) {
    switch (slot) {
        case Slot::ChinaRank:
            return endpoints.url(Endpoint::Baidu, QStringLiteral("/s?wd=")) + domain;
        case Slot::PageRank:
            return {};
        case Slot::SogouRank:
            return linkForSlot(Slot::SogouBacklinks, endpoints, domain);
        default:
            break;
    }
    const ProbeRow* row = FindProbeRow(slot);
    return row ? ProbePrefix(*row, endpoints) + domain : QString();
}

}  // namespace

QString LinkUrl(const QString& controlName, const Endpoints& endpoints, const QString& domain) {
    // The Baidu weight panel leads to the Google backlink search, as Labelfxgg does.
    if (controlName == QLatin1String("Picture1"))
        return linkForSlot(Slot::GoogleBacklinks, endpoints, domain);
    const std::optional<Slot> slot = slotNamed(controlName);
    return slot ? linkForSlot(*slot, endpoints, domain) : QString();
}

QString SiteUrl(const QString& domain) {
    return QStringLiteral("http://") + domain;
}

QString HomepageUrl(const Endpoints& endpoints) {
    return endpoints.homepage;
}

}  // namespace orvex
