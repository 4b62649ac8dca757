#pragma once
// The detail panel at the bottom of the main window: the query button "查询", the
// heading, the Baidu and Google rows of six value labels, and the link buttons
// "访问此站" and "访问官网". It runs the detail query on a background thread and shows
// its values as they come. The address box, the title label and the two hidden texts
// that carry the first results from one query to the next belong to the main window;
// the panel is given them.
//
// A press of any mouse button over the query button resets ten value labels to "-"; a
// left click then runs the query, so a right-button press only resets. A keyboard
// activation of the button runs the query without the reset. The button stays
// disabled while a query runs: two queries writing the same labels at once help nobody.

#include <QFrame>
#include <QPointer>
#include <array>

#include "core/base/Endpoints.h"
#include "core/probes/DetailQuery.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orvex {

class StateLabel;

class DetailPanel : public QFrame {
    Q_OBJECT
public:
    // Any of the widgets may be null; the panel then keeps that text itself.
    DetailPanel(QComboBox* addressBox, QLabel* titleLabel, QLineEdit* baiduFirstBlock,
                QLineEdit* googleFirstHost, const Endpoints& endpoints, QWidget* parent = nullptr);

    // The press reset: the ten labels to "-" in their fixed order.
    void pressReset();
    // The click action of the query button (DetailQuery); does nothing while a query runs.
    void startDetailQuery();
    bool isQueryRunning() const { return m_running; }

Q_SIGNALS:
    // After the last value of a query has been shown and the query button is enabled again.
    void detailQueryFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DetailState currentState() const;
    void show(DetailLabel label, const QString& text);
    // Why a value (or the title) shows what it shows: its look and its tooltip.
    void showStatus(DetailLabel label, const SlotStatus& status);

    QPointer<QComboBox> m_addressBox;
    QPointer<QLabel> m_titleLabel;
    QPointer<QLineEdit> m_baiduFirstBlock;
    QPointer<QLineEdit> m_googleFirstHost;
    Endpoints m_endpoints;
    QPushButton* m_queryButton = nullptr;
    std::array<StateLabel*, kDetailLabelCount>
        m_valueLabels{};  // the twelve value labels; null for the rest
    // The texts of the widgets the main window did not hand over, kept here instead.
    DetailState m_unshown = DetailState::Initial(QString());
    bool m_running = false;
};

}  // namespace orvex
