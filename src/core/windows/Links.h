#pragma once
// Where the result values and the two buttons of the detail panel lead in the browser.

#include "core/base/Endpoints.h"
#include "core/base/Slots.h"

#include <QString>

namespace orvex {

// "http://" + host + path and query + domain: the page behind a result value (the
// fourteen engine values, the ChinaRank, Alexa and Sogou ratings); "" for the PageRank,
// which has no page of its own.
QString SlotLinkUrl(Slot slot, const Endpoints& endpoints, const QString& domain);
// The Baidu weight panel of the main window leads to the Google backlink search.
QString WeightPanelLinkUrl(const Endpoints& endpoints, const QString& domain);
// The detail panel's "访问此站": "http://" + domain.
QString SiteUrl(const QString& domain);
// The detail panel's "访问官网": the [links] homepage setting.
QString HomepageUrl(const Endpoints& endpoints);

}  // namespace orvex
