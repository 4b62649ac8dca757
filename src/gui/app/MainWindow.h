#pragma once
// The main window Form1: the address box with the saved domain list, the 18 result
// slots, the detail panel, the buttons of the companion windows and the hidden
// controls. It owns the query state (QueryDone, BatchActive, GroupsDone, ResultCache)
// and runs the query cycle and batch runs.
//
// Threads: everything here runs on the window thread. An overview query runs on the
// engine's background threads; every value and every group end reaches the window as
// a queued call, in the order it was produced, so the completion poll never counts a
// group before its values are shown.

#include "core/base/Slots.h"
#include "core/base/Endpoints.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace orvex {

class ClickLabel;
class DetailPanel;
class Picture;
class WeightWindow;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    MainWindow(const QString& dataDir, const Endpoints& endpoints, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The query state, read by tests and the companion windows.
    int groupsDone() const { return m_groupsDone.load(); }
    bool queryDone() const { return m_queryDone; }
    bool batchActive() const { return m_batchActive; }
    const QStringList& resultCache() const { return m_resultCache; }
    QString addressText() const;
    SiteMetrics slotTexts() const;

    // What OK in the exit confirmation does. The default ends the background work and
    // leaves the event loop at once, even during a query.
    void setExitAction(std::function<void()> action);

    // The query start (Command1, Enter in the address box, the batch advance).
    void StartQuery();
    // Command6: refills the address box from the saved list, after every rewrite of
    // config.ini already posted to the file thread (so a save just made is seen).
    void ReloadAddressList();
    // Command5: the PageRank lookup of the address text alone.
    void LookupPageRank();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildControls();
    QWidget* buildAddressRow();
    QWidget* buildRatingsRow();
    QWidget* buildEngineTable();
    ClickLabel* makeValueLabel(Slot slot, QWidget* parent);
    void load();

    QLabel* slotLabel(Slot slot) const { return m_slots[SlotIndex(slot)]; }
    void resetSlots();
    void fillAddressBox(const QStringList& entries);
    void clearAddressBox();
    void selectEntry(int index);
    void onListClick();
    void onBatchSwitch();
    void onCompletionPoll();
    void writeCacheAndAdvance();
    void stepEntry(int delta);
    void openLink(const QString& controlName);
    void openReport();
    void openHistory();
    void openDomainList();
    void openWeight();

    // Queued calls from the engine; values of an earlier query (generation) are dropped.
    friend class WindowQuerySink;
    void applySlotValue(std::uint64_t generation, Slot slot, const QString& value);
    void applyGroupDone(std::uint64_t generation);

    const QString m_dataDir;
    const Endpoints m_endpoints;

    QComboBox* m_combo1 = nullptr;
    QPushButton* m_command1 = nullptr;
    QCheckBox* m_check1 = nullptr;
    QCheckBox* m_check2 = nullptr;
    Picture* m_image12 = nullptr;
    Picture* m_image13 = nullptr;
    QLabel* m_batchProgress = nullptr;
    QLabel* m_label17 = nullptr;
    QLineEdit* m_text11 = nullptr;
    QLineEdit* m_text14 = nullptr;
    Picture* m_picture1 = nullptr;
    QPointer<WeightWindow> m_weight;
    DetailPanel* m_frame1 = nullptr;
    QTimer* m_timer1 = nullptr;
    QTimer* m_timer2 = nullptr;
    std::array<QLabel*, kSlotCount> m_slots{};

    bool m_queryDone = false;      // QueryDone
    bool m_batchActive = false;    // BatchActive
    std::atomic<std::int32_t> m_groupsDone{0};   // GroupsDone
    QStringList m_resultCache;     // ResultCache
    std::uint64_t m_generation = 0;
    bool m_filling = false;        // the list click waits until a refill is complete
    bool m_askingExit = false;
    std::function<void()> m_exitAction;
};

}  // namespace orvex
