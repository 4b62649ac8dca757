#pragma once
// Where the result values and the two buttons of the detail panel lead in the browser.

#include "core/base/Endpoints.h"

#include <QString>

namespace orvex {

// "http://" + host + path and query + domain for a control of the link table
// (Label13, Label14, Label16, the fourteen engine labels, Picture1); "" for a control
// without a link (Label15 and every other name).
QString LinkUrl(const QString& controlName, const Endpoints& endpoints, const QString& domain);
// Command11 "访问此站": "http://" + domain.
QString SiteUrl(const QString& domain);
// Command15 "访问官网": the [links] homepage setting.
QString HomepageUrl(const Endpoints& endpoints);

}  // namespace orvex
