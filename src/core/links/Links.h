#pragma once
// Where the result values and the two buttons of the detail panel lead in the browser.

#include <QString>

#include "core/base/Endpoints.h"
#include "core/base/EngineTable.h"
#include "core/probes/ProbeTable.h"

namespace orvex {

// "http://" + host + path and query + domain: the page behind a result value (the
// fourteen engine values, the ChinaRank, Alexa and Sogou ratings); "" for the PageRank,
// which has no page of its own. The pages a probe reads are built from the probe's row
// of the table (by default the active one), so a row amended in probes.ini leads to
// the page it now reads.
QString SlotLinkUrl(Slot slot, const Endpoints& endpoints, const QString& domain);
QString SlotLinkUrl(Slot slot, const Endpoints& endpoints, const QString& domain,
                    const ProbeRows& table);
// The Baidu weight panel of the main window leads to the Google backlink search.
QString WeightPanelLinkUrl(const Endpoints& endpoints, const QString& domain);
QString WeightPanelLinkUrl(const Endpoints& endpoints, const QString& domain,
                           const ProbeRows& table);
// The detail panel's "访问此站": "http://" + domain.
QString SiteUrl(const QString& domain);
// The detail panel's "访问官网": the [links] homepage setting.
QString HomepageUrl(const Endpoints& endpoints);

}  // namespace orvex
