#pragma once
// The history window ("查看历史"): the domains of history.txt, one domain's days as a
// table, export and delete. Built when opened, discarded when closed.
//
// Every action reads the file afresh on the file thread (RunSerial), after writing the
// saves queued for a merged rewrite (HistoryFile.h), and shows its result when it
// comes back; the window never waits for the disk. Reading needs no lock (every
// rewrite is an atomic rename): while saves of this program wait for the file (for
// another writer's lock, up to a minute, and the file thread with them), the window
// reads the file as it is on a thread of its own, says in a line of its own how many
// saves wait, and reads again once the file thread has written them. A newer read's
// result replaces an older one's. The file is read a piece at a time
// and only the section shown is decoded. A save of a query that
// completes while the window is open does not refresh it.
//
// The file thread also turns the rows into the table's texts and their trend. The
// window fills the table a piece at a time: the rows in view in the turn the texts
// arrive, the others in steps of their own, so that a table of years of days never
// holds the window up; a newer table replaces an unfinished one, and its remaining
// steps end with it. "删除" is enabled when the table is complete (a domain chosen in
// the list disables it until then), and the chart under the table is rebuilt once,
// from the complete table; "导出" takes the whole table, the rest of a fill under way
// put in first.

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

#include "core/history/Export.h"
#include "core/history/HistoryFile.h"
#include "core/history/Trend.h"

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QTableView;
class QTableWidget;
class QTimer;

namespace orvex {

class TrendChartView;

class HistoryWindow : public QWidget {
    Q_OBJECT
public:
    // Opens on domain's table when the history holds it, else on the first domain's.
    explicit HistoryWindow(const QString& dataDir, QWidget* parent = nullptr,
                           const std::optional<QString>& domain = std::nullopt);

Q_SIGNALS:
    // A delete could not rewrite the file: which file, and the system's reason.
    void deleteFailed(const QString& message);

protected:
    // The top bar and the table with its chart follow the window's size.
    void resizeEvent(QResizeEvent* event) override;

private:
    // A table to show, made on the file thread: the grid's texts row by row, exactly as
    // the grid holds them once filled, and the trend the chart draws of them.
    struct TableTexts {
        TextGrid texts;
        Trend trend;
    };
    static TableTexts MakeTableTexts(const std::vector<HistoryRow>& rows);

    // A fill under way: the rows in view went in first, the others follow in steps.
    struct Fill {
        TableTexts table;
        int viewFirst = 0;  // the rows [viewFirst, viewEnd) went in first
        int viewEnd = 0;
        int next = 0;  // the next row a step sets (the rows in view are skipped)
    };

    void layOutGrid();
    void loadDomains();
    // The domains and the table again, keeping the chosen domain where it is still there.
    void refresh(const std::optional<QString>& keep);
    // Runs a read off the window thread: on the file thread, or beside it while saves
    // of this program wait there (onFileThread false).
    void read(std::function<void(bool onFileThread)> work);
    // Saves of this process waiting for the file: shown, and read again once written.
    void showSavesWaiting(std::size_t waiting);
    void chooseDomain();  // a domain chosen in the list (also by the program)
    void showTable();     // "查询": the chosen domain's table
    void exportTable();   // "导出"
    void deleteDomain();  // "删除", after the question
    void fillDomains(const QStringList& domains);
    void fillTable(TableTexts table);
    void fillStep();            // the next rows of the fill under way
    void finishFill();          // the rest of the fill under way, now
    void fillRows(int budget);  // up to budget rows of the fill under way; completes it at its end
    void completeFill();
    void setRows(int first, int end);
    void setCell(int row, int column, const QString& text);
    std::optional<QString> selectedDomain() const;

    void openAllDomains();  // "全部域名"

    QString m_dataDir;
    std::optional<QString> m_openOn;  // the domain to open on
    QFrame* m_topBarFrame = nullptr;
    QLabel* m_scheme = nullptr;  // "http://" before the list
    QComboBox* m_domainList = nullptr;
    QPushButton* m_showButton = nullptr;
    QPushButton* m_exportButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
    QPushButton* m_allDomainsButton = nullptr;
    QLabel* m_note = nullptr;  // "每日保存一次"
    QTableWidget* m_grid = nullptr;
    QTableView* m_titleRow = nullptr;  // keeps the title row in view while the rows scroll
    TrendChartView* m_chart = nullptr;
    std::optional<Fill> m_fill;  // none when the table is complete
    TextGrid m_shownTexts;       // the complete table's texts, as the grid holds them
    QTimer* m_fillSteps = nullptr;
    QLabel* m_savesWaiting = nullptr;  // "还有N条查询结果等待写入…", while there are
    std::uint64_t m_reads = 0;         // the newest read; older results are dropped
    int m_deletesUnderWay = 0;
    bool m_rereadAfterSaves = false;  // a read is queued behind the waiting saves
};

// The export of "导出" (ExportToExcel): the grid's texts go into a new workbook in the
// user's documents folder (ExportPlace.h: "orvex-<domain>-<date>.xlsx", never over an
// older file), written on the file thread, which is then handed to the desktop's
// program for spreadsheets. When the workbook cannot be written, one message with the
// error's description; when no program takes it (judged by the opener's exit status),
// one message that says where the workbook is. Both with the program's title. done
// (may be empty) gets true when the workbook was written and a program took it.
void ExportToExcel(QWidget* parent, const TextGrid& grid, const QString& domain,
                   std::function<void(bool)> done = {});

// The message of an export that no program would open: where the workbook is.
QString ExportNotOpenedText(const QString& path);

// On the window thread, once an export has run on the file thread: the workbook at path
// handed to the desktop's program for spreadsheets, or the failure told (error) when it
// was not written, as ExportToExcel does. done (may be empty) gets true when a program
// took it.
void HandOnExportedWorkbook(const QPointer<QWidget>& owner, const QString& path, bool written,
                            const QString& error, const std::function<void(bool)>& done);

}  // namespace orvex
