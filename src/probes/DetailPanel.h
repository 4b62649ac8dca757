#pragma once
// The detail panel Frame1 of the main window: Command7 "查询", the heading, the Baidu
// and Google rows of six value labels, Command11 "访问此站" and Command15 "访问官网".
// It runs the detail query on a background thread and shows its values as they come.
// The address box, Label17 and the scratch texts Text11 and Text14 belong to the main
// window; the panel is given them.

#include "windows/Endpoints.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;

namespace orvex {

class DetailPanel : public QWidget {
    Q_OBJECT
public:
    DetailPanel(QComboBox* addressBox, QLabel* label17, QLineEdit* text11, QLineEdit* text14,
                const Endpoints& endpoints, QWidget* parent = nullptr);
};

}  // namespace orvex
