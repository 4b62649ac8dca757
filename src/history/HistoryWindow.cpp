#include "history/HistoryWindow.h"

namespace orvex {

// Placeholder until the history window lands.
HistoryWindow::HistoryWindow(const QString& dataDir, QWidget* parent) : QWidget(parent) {
    Q_UNUSED(dataDir);
    setObjectName(QStringLiteral("Form4"));
}

}  // namespace orvex
