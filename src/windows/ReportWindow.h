#pragma once
// The report window Form2: the report of the results shown now, editable, with
// "复 制 结 果" putting its text on the clipboard.

#include "probes/Slots.h"

#include <QWidget>

namespace orvex {

class ReportWindow : public QWidget {
    Q_OBJECT
public:
    // domain: the address text now; metrics: the slots as they show now.
    ReportWindow(const QString& domain, const SiteMetrics& metrics, QWidget* parent = nullptr);
};

}  // namespace orvex
