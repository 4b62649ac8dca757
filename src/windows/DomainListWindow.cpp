#include "windows/DomainListWindow.h"

namespace orvex {

// Placeholder until the domain list window lands.
DomainListWindow::DomainListWindow(const QString& dataDir, QWidget* parent) : QWidget(parent) {
    Q_UNUSED(dataDir);
    setObjectName(QStringLiteral("Form3"));
}

}  // namespace orvex
