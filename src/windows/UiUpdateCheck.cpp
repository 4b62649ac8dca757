#include "windows/UiUpdateCheck.h"

namespace orvex {

// Placeholder until the update check lands.
void RunUpdateCheck(QWidget* parent, const Endpoints& endpoints) {
    Q_UNUSED(parent);
    Q_UNUSED(endpoints);
}

}  // namespace orvex
