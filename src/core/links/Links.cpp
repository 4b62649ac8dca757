#include "core/links/Links.h"

#include "core/base/EngineTable.h"

namespace orvex {
namespace {

// The page behind a slot: the fourteen engine values and the Alexa rank open the very
// page their probe reads, so the path comes from the probe table. The ChinaRank value
// has no page a browser user could read and opens a plain Baidu search instead; the
// Sogou rank opens the Sogou backlink search. The PageRank has no link.
QString linkForSlot(Slot slot, const Endpoints& endpoints, const QString& domain,
                    const ProbeRows& table) {
    switch (slot) {
        case Slot::ChinaRank:
            return endpoints.url(Endpoint::Baidu, QStringLiteral("/s?wd=")) + domain;
        case Slot::PageRank:
            return {};
        case Slot::SogouRank:
            return linkForSlot(Slot::SogouBacklinks, endpoints, domain, table);
        default:
            break;
    }
    const ProbeRow* row = FindProbeRow(table, slot);
    return row ? ProbePrefix(*row, endpoints) + domain : QString();
}

}  // namespace

QString SlotLinkUrl(Slot slot, const Endpoints& endpoints, const QString& domain,
                    const ProbeRows& table) {
    return linkForSlot(slot, endpoints, domain, table);
}

QString SlotLinkUrl(Slot slot, const Endpoints& endpoints, const QString& domain) {
    return linkForSlot(slot, endpoints, domain, ActiveProbeTable());
}

QString WeightPanelLinkUrl(const Endpoints& endpoints, const QString& domain,
                           const ProbeRows& table) {
    // The same page as the Google backlink value.
    return linkForSlot(Slot::GoogleBacklinks, endpoints, domain, table);
}

QString WeightPanelLinkUrl(const Endpoints& endpoints, const QString& domain) {
    return WeightPanelLinkUrl(endpoints, domain, ActiveProbeTable());
}

QString SiteUrl(const QString& domain) { return QStringLiteral("http://") + domain; }

QString HomepageUrl(const Endpoints& endpoints) { return endpoints.homepage; }

}  // namespace orvex
