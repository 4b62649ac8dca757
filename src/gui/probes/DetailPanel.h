#pragma once
// The detail panel Frame1 of the main window: Command7 "查询", the heading, the Baidu
// and Google rows of six value labels, Command11 "访问此站" and Command15 "访问官网".
// It runs the detail query on a background thread and shows its values as they come.
// The address box, Label17 and the scratch texts Text11 and Text14 belong to the main
// window; the panel is given them.
//
// A press of any mouse button over Command7 resets ten value labels to "-"; a left
// click then runs the query, so a right-button press only resets. A keyboard
// activation of the button runs the query without the reset. Command7 stays disabled
// while a query runs: two queries writing the same labels at once help nobody.

#include "core/probes/DetailQuery.h"
#include "core/base/Endpoints.h"

#include <QFrame>
#include <QPointer>

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orvex {

class DetailPanel : public QFrame {
    Q_OBJECT
public:
    DetailPanel(QComboBox* addressBox, QLabel* label17, QLineEdit* text11, QLineEdit* text14,
                const Endpoints& endpoints, QWidget* parent = nullptr);

    // The press reset: the ten labels to "-" in their fixed order.
    void pressReset();
    // The click action of Command7; does nothing while a query runs.
    void startDetailQuery();
    bool isQueryRunning() const { return m_running; }

Q_SIGNALS:
    // After the last value of a query has been shown and Command7 is enabled again.
    void detailQueryFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DetailState currentState() const;
    void show(DetailControl control, const QString& text);

    QPointer<QComboBox> m_addressBox;
    QPointer<QLabel> m_label17;
    QPointer<QLineEdit> m_text11;
    QPointer<QLineEdit> m_text14;
    Endpoints m_endpoints;
    QPushButton* m_command7 = nullptr;
    std::array<QLabel*, kDetailControlCount> m_labels{};   // the twelve value labels, by control
    // Texts of controls the main window did not hand over (kept here instead).
    DetailState m_detached = DetailState::Initial(QString());
    bool m_running = false;
};

}  // namespace orvex
