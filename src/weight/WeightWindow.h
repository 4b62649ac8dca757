#pragma once
// The Baidu weight window Form17, shown borderless inside the main window's panel
// Picture1. "返回其他" emits backRequested(); the main window then hides the panel.
// The window keeps its content for the whole run.

#include "windows/Endpoints.h"

#include <QWidget>

namespace orvex {

class WeightWindow : public QWidget {
    Q_OBJECT
public:
    WeightWindow(const Endpoints& endpoints, QWidget* parent = nullptr);
Q_SIGNALS:
    void backRequested();
};

}  // namespace orvex
