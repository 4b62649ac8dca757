#pragma once
// The history window Form4 ("查看历史"): the domains of history.txt, one domain's days
// as a table (MS1), export and delete. Built when opened, discarded when closed.

#include <QWidget>

namespace orvex {

class HistoryWindow : public QWidget {
    Q_OBJECT
public:
    explicit HistoryWindow(const QString& dataDir, QWidget* parent = nullptr);
};

}  // namespace orvex
