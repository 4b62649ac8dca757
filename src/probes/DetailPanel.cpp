#include "probes/DetailPanel.h"

namespace orvex {

// Placeholder until the detail query lands.
DetailPanel::DetailPanel(QComboBox* addressBox, QLabel* label17, QLineEdit* text11,
                         QLineEdit* text14, const Endpoints& endpoints, QWidget* parent)
    : QWidget(parent) {
    Q_UNUSED(addressBox);
    Q_UNUSED(label17);
    Q_UNUSED(text11);
    Q_UNUSED(text14);
    Q_UNUSED(endpoints);
    setObjectName(QStringLiteral("Frame1"));
}

}  // namespace orvex
