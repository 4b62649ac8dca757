// Placeholder until the links land.
#include "windows/Links.h"
namespace orvex {
QString LinkUrl(const QString&, const Endpoints&, const QString&) { return {}; }
QString SiteUrl(const QString& domain) { return QStringLiteral("http://") + domain; }
QString HomepageUrl(const Endpoints& endpoints) { return endpoints.homepage; }
}  // namespace orvex
