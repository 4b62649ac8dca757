#pragma once
// The report window: the report of the results shown now, editable, with
// "复 制 结 果" putting its text on the clipboard.
//
// The report is built once, in the constructor, from the texts handed in: it is a
// snapshot, not updated while the window is open. The window is application-modal and
// deletes itself when closed, so create it with new and show() it.

#include <QWidget>

#include "core/base/EngineTable.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace orvex {

class ReportWindow : public QWidget {
    Q_OBJECT
public:
    // domain: the address text now; metrics: the slots as they show now.
    ReportWindow(const QString& domain, const SiteMetrics& metrics, QWidget* parent = nullptr);

    // The report as the user sees it (edits included), with CR LF line breaks: what
    // "复 制 结 果" copies.
    QString editorText() const;

private:
    void copyResult();

    QLabel* m_backdrop = nullptr;
    QLabel* m_caption = nullptr;
    QPlainTextEdit* m_report = nullptr;
    QPushButton* m_copyButton = nullptr;
};

}  // namespace orvex
