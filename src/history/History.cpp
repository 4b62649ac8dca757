// Placeholder until the history lands.
#include "history/History.h"
namespace orvex {
bool SaveHistory(const QString&, const QString&, const SiteMetrics&) { return false; }
}  // namespace orvex
