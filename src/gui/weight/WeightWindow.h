#pragma once
// The Baidu weight window, shown borderless inside the main window's weight panel.
// "返回其他" emits backRequested(); the main window then hides the panel. The window
// keeps its content for the whole run.
//
// "查 询" runs the summary, the set-up of the keyword list and its fill on a background
// thread; the values reach the window through queued calls in the order they were
// produced. The query button stays disabled while a query runs.

#include <QWidget>
#include <array>

#include "core/base/Endpoints.h"
#include "core/weight/WeightQuery.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace orvex {

class StateLabel;

class WeightWindow : public QWidget {
    Q_OBJECT
public:
    WeightWindow(const Endpoints& endpoints, QWidget* parent = nullptr);

    // The click actions of the query button and of the two hidden list buttons; each
    // does nothing while a query runs.
    void FillWeightSummary();
    void SetUpKeywordList();
    void FillKeywordList();
    bool isQueryRunning() const { return m_running; }

    // The list's tooltip as the last pointer move set it, as plain text ("" for none).
    QString listToolTip() const { return m_listTip; }

    // The showing of the window: the domain box takes domain (the main window's
    // current domain) unless it is empty or a query runs, and gets the focus with its
    // text selected, so Enter queries it at once and typing replaces it.
    void showWithDomain(const QString& domain);

Q_SIGNALS:
    void backRequested();
    // After the last value of a query has been shown and the query button is enabled again.
    void weightQueryFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Tab and Shift+Tab go round the window's own controls: the main window's controls
    // under the panel are out of sight and must not take the focus.
    bool focusNextPrevChild(bool next) override;

private:
    void start(WeightStep step);
    void showSummary(WeightLabel label, const QString& text);
    QString summaryText(WeightLabel label) const;
    void rebuildKeywordList(int rows);
    void showCell(int row, int column, const QString& text);
    // What a reading made of the page: the look and the tooltip of what it left unchanged.
    void showPageStatus(WeightPage page, const SlotStatus& status);
    // The row under a point of the list's viewport (rows span the whole width): its
    // 0-based index, or -1 below the last row.
    int rowAt(int y) const;
    void pointerMoved(const QPoint& pos);
    void doubleClicked(const QPoint& pos);

    Endpoints m_endpoints;
    std::array<StateLabel*, kWeightLabelCount> m_summaryLabels{};  // null for the keyword count
    QLineEdit* m_keywordCountBox = nullptr;                        // hidden
    QLineEdit* m_domainBox = nullptr;
    QPushButton* m_queryButton = nullptr;
    QTreeWidget* m_keywordList = nullptr;
    QString m_listTip;
    QString m_listReason;  // why the keyword list's page could not be read; "" when it was
    bool m_running = false;
};

}  // namespace orvex
