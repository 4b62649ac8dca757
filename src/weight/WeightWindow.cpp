#include "weight/WeightWindow.h"

namespace orvex {

// Placeholder until the weight window lands.
WeightWindow::WeightWindow(const Endpoints& endpoints, QWidget* parent) : QWidget(parent) {
    Q_UNUSED(endpoints);
    setObjectName(QStringLiteral("Form17"));
}

}  // namespace orvex
