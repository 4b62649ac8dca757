#pragma once
// The overview query as orvex-cli runs it for one address text, and its documents.
// Shared by the query and batch commands.

#include "core/base/Slots.h"
#include "core/base/Endpoints.h"

#include <QJsonObject>
#include <QString>

namespace orvex::cli {

struct AddressQuery {
    SiteMetrics metrics;      // the slots as they show when the run has ended
    bool completed = false;   // all four groups counted: the query saves and reports
};

// What the query start does for the address text, run to its end on the engine's
// threads (this thread blocks): the prompt text runs nothing; the empty text runs only
// the PageRank lookup and never completes; any other text runs the whole query.
AddressQuery RunAddressQuery(const QString& address, const Endpoints& endpoints);

// {"domain": address, "Label13": V, ...}
QJsonObject QueryJson(const QString& address, const SiteMetrics& metrics);
// The same for people: "domain: ..." and one "Label13: V" line per slot.
QString QueryText(const QString& address, const SiteMetrics& metrics);

// Saves the day line of a completed query like auto-save; prints a message and
// returns false when the history could not be written.
bool SaveQueryHistory(const QString& dataDir, const QString& address, const SiteMetrics& metrics);

}  // namespace orvex::cli
