#pragma once
// The main window: the address box with the saved domain list, the result slots,
// the detail panel, the buttons of the companion windows and the hidden controls.
//
// The query cycle (QueryCycle, in the core) owns the query state and runs queries and
// batch runs; this window shows what it reports and feeds it the user's clicks.
//
// Threads: everything here runs on the window thread, which never blocks. A query runs
// on the engine's background threads; every value and every group end reaches the
// cycle as a queued call, in the order it was produced.

#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>

#include "core/app/QueryCycle.h"
#include "core/base/Endpoints.h"
#include "core/base/EngineTable.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QShortcut;
class QPushButton;
class QTimer;

namespace orvex {

class ClickLabel;
class DetailPanel;
class SlotValueLabel;
class Picture;
class WeightWindow;

class MainWindow : public QWidget, private QueryCycleObserver {
    Q_OBJECT
public:
    MainWindow(const QString& dataDir, const Endpoints& endpoints, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The query state, read by tests and the companion windows.
    const QueryCycle& queryCycle() const { return *m_cycle; }
    int groupsDone() const { return m_cycle->groupsDone(); }
    bool queryDone() const { return m_cycle->queryDone(); }
    bool batchActive() const { return m_cycle->batchActive(); }
    const QStringList& resultCache() const { return m_cycle->resultCache(); }
    QString addressText() const;
    SiteMetrics slotTexts() const { return m_cycle->slotTexts(); }
    // What went wrong in the last query, or with its save: "" when all is well.
    QString statusLineText() const;

    // What OK in the exit confirmation does. The default ends the background work and
    // leaves the event loop at once, even during a query.
    void setExitAction(std::function<void()> action);
    // What OK in the exit confirmation does, without the question (a stop signal).
    void exitWithoutQuestion();

    // The query start (the query button, Enter in the address box).
    void StartQuery();
    // The hidden list reload: refills the address box from the saved list, after every
    // rewrite of config.ini already posted to the file thread (so a save just made is seen).
    void ReloadAddressList();
    // The hidden PageRank lookup of the address text alone.
    void LookupPageRank();
    // The stop button and Esc: ends the running query or batch run (QueryCycle::stop).
    void StopQuery();
    // What was wrong in the files read at start (probes.ini): one message, once the
    // window is up. Nothing for an empty list.
    void reportStartProblems(const QStringList& problems);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildControls();
    QWidget* buildAddressRow();
    QWidget* buildRatingsRow();
    QWidget* buildEngineTable();
    SlotValueLabel* makeValueLabel(Slot slot, QWidget* parent);
    void load();

    void openUrl(const QString& url);  // "" opens nothing
    void openReport();
    void openHistory();
    void openDomainList();
    void openWeight();

    // What the query cycle reports.
    void showSlot(Slot slot, const QString& text) override;
    void showSlotState(Slot slot, const SlotStatus& status) override;
    void showAddressBox(const AddressBox& box, bool listReplaced) override;
    void setAddressBoxEnabled(bool enabled) override;
    void focusAddressBox(bool selectAll) override;
    void showArrows(bool previous, bool next) override;
    void showBatchProgress(int entry, int count) override;
    void showRunProgress(int done, int total, bool running) override;
    void queryStopped(const QueryOutcome& outcome) override;
    void refreshRunProgress();
    void queryStarted(const QueryTarget& target) override;
    void queryCompleted(const QueryOutcome& outcome) override;
    void historySaved(const SaveOutcome& outcome) override;
    void addressRefused(const QString& address, int entry) override;
    // The status line from its parts: the query's trouble, then the save's.
    void showStatusLine();

    const QString m_dataDir;
    const Endpoints m_endpoints;
    QueryCycle* m_cycle = nullptr;
    QProgressBar* m_runProgressBar = nullptr;
    QLabel* m_runProgressText = nullptr;
    QPushButton* m_stopButton = nullptr;
    QTimer* m_runProgressTimer = nullptr;
    QShortcut* m_escapeStops = nullptr;
    QElapsedTimer m_runClock;

    QComboBox* m_addressBox = nullptr;
    QPushButton* m_queryButton = nullptr;
    QCheckBox* m_batchMode = nullptr;
    QCheckBox* m_autoSave = nullptr;
    Picture* m_previousArrow = nullptr;
    Picture* m_nextArrow = nullptr;
    QLabel* m_batchProgress = nullptr;
    QLabel* m_siteTitle = nullptr;              // the home page title the detail query finds
    QLineEdit* m_baiduResultScratch = nullptr;  // scratch texts of the detail query, never shown
    QLineEdit* m_googleHostScratch = nullptr;
    Picture* m_weightPanel = nullptr;  // the white panel the weight window lives in
    QPointer<WeightWindow> m_weightWindow;
    DetailPanel* m_detailPanel = nullptr;
    QTimer* m_updateCheckTimer = nullptr;
    std::array<SlotValueLabel*, kSlotCount> m_slotLabels{};
    QLabel* m_statusLine = nullptr;  // under the tables: what went wrong in the last query
    QString m_queryTrouble;          // the status line's parts, in their order
    QString m_saveTrouble;           // a save or delete that failed, or was left out
    QString m_skipTrouble;           // an entry a batch run passed over
    QString m_lockWait;              // a writer waiting for the data directory's lock
    QString m_pasteNote;             // a web address queried as its host
    bool m_refusalShown = false;     // the address refusal's message is up

    // While the cycle's address box is put into the combo box, the combo box's own
    // signals are not the user's and go nowhere.
    bool m_showingAddressBox = false;
    bool m_askingExit = false;
    std::function<void()> m_exitAction;
};

}  // namespace orvex
