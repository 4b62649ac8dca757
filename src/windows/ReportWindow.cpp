#include "windows/ReportWindow.h"

namespace orvex {

// Placeholder until the report window lands.
ReportWindow::ReportWindow(const QString& domain, const SiteMetrics& metrics, QWidget* parent)
    : QWidget(parent) {
    Q_UNUSED(domain);
    Q_UNUSED(metrics);
    setObjectName(QStringLiteral("Form2"));
}

}  // namespace orvex
