// Placeholder until the report lands.
#include "windows/ReportText.h"
namespace orvex {
QString BuildReportText(const QString&, const SiteMetrics&, const QDateTime&) { return {}; }
}  // namespace orvex
