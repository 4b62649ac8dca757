#pragma once
// The domain list window Form3: the saved list, one entry per line; the save writes
// config.ini and emits saved(), after which the main window reloads its address list.

#include <QWidget>

namespace orvex {

class DomainListWindow : public QWidget {
    Q_OBJECT
public:
    explicit DomainListWindow(const QString& dataDir, QWidget* parent = nullptr);
Q_SIGNALS:
    // The save ran (whether or not the write succeeded); the window closes after it.
    void saved();
};

}  // namespace orvex
