#include "core/windows/Links.h"

#include "core/probes/ProbeTable.h"
#include "core/base/Slots.h"

namespace orvex {
namespace {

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

QString SlotLinkUrl(Slot slot, const Endpoints& endpoints, const QString& domain) {
    return linkForSlot(slot, endpoints, domain);
}

QString WeightPanelLinkUrl(const Endpoints& endpoints, const QString& domain) {
    // The same page as the Google backlink value.
    return linkForSlot(Slot::GoogleBacklinks, endpoints, domain);
}

QString SiteUrl(const QString& domain) {
    return QStringLiteral("http://") + domain;
}

QString HomepageUrl(const Endpoints& endpoints) {
    return endpoints.homepage;
}

}  // namespace orvex
