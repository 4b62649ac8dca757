#pragma once
// The history window Form4 ("查看历史"): the domains of history.txt, one domain's days
// as a table (MS1), export and delete. Built when opened, discarded when closed.
//
// Every action reads the file afresh on the file thread (RunSerial) and shows its
// result when it comes back; the window never waits for the disk. A save of a query
// that completes while the window is open does not refresh it.

#include "core/history/Export.h"
#include "core/history/History.h"

#include <QWidget>
#include <functional>
#include <optional>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QTableView;
class QTableWidget;

namespace orvex {

class HistoryWindow : public QWidget {
    Q_OBJECT
public:
    explicit HistoryWindow(const QString& dataDir, QWidget* parent = nullptr);

private:
    void layOutGrid();
    void loadDomains();
    void chooseDomain();    // Combo1 click
    void showTable();       // Command1 click
    void exportTable();     // Command2 click
    void deleteDomain();    // Command3 click
    void fillDomains(const QStringList& domains);
    void fillTable(const std::vector<HistoryRow>& rows);
    void setCell(int row, int column, const QString& text);
    std::optional<QString> selectedDomain() const;

    QString m_dataDir;
    QFrame* m_shape = nullptr;
    QLabel* m_label1 = nullptr;
    QComboBox* m_combo = nullptr;
    QPushButton* m_query = nullptr;
    QPushButton* m_export = nullptr;
    QPushButton* m_delete = nullptr;
    QLabel* m_label2 = nullptr;
    QTableWidget* m_grid = nullptr;
    QTableView* m_titleRow = nullptr;   // keeps the title row in view while the rows scroll
};

// The cell texts of a grid, row by row (an absent cell is empty).
TextGrid GridTexts(const QTableWidget* grid);

// The export of Command2: the grid's texts go into a new workbook in the temporary
// directory (written on the file thread), which is then handed to the desktop's program
// for spreadsheets. A failure (the workbook cannot be written, or no program opens it)
// shows one message with the error's description and the program's title. done (may be
// empty) gets true when the workbook was written and handed on, false after a failure.
void ExportToExcel(QWidget* parent, const TextGrid& grid, std::function<void(bool)> done = {});

}  // namespace orvex
