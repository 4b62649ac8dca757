#pragma once
// The window "全部域名": every domain of the history in one table (HistorySummary.h),
// one row per domain: for each engine the latest indexed pages and backlinks and their
// change against the previous saved day and 7 and 30 days before, and the latest date.
// Sorted by any column (a click on its title), filtered by a text in the domain, and
// with "只看下降" only the domains where some figure fell by at least the threshold.
// Falls show in a quiet red, those beyond the threshold on a pale ground. A double
// click opens the history window on that domain; "导出" writes the whole history into
// one workbook (WholeExport.h) and hands it to the desktop's spreadsheet program.
//
// The file is read on the file thread (RunSerial) a section at a time; the rows come
// in groups of a few hundred, each group put in in a turn of its own, so that ten
// thousand domains never hold the window up. Sorting and filtering run on the rows
// held, a list of numbers re-ordered, never the rows themselves.

#include <QAbstractTableModel>
#include <QWidget>
#include <deque>
#include <optional>

#include "core/history/HistorySummary.h"

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace orvex {

// The table's rows: the summaries held, and the order in which the rows shown stand.
class DomainSummaryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DomainSummaryModel(QObject* parent = nullptr);

    // Columns: the domain, the date, then for every engine its indexed pages, their
    // three changes, its backlinks and their three changes.
    static constexpr int kFixedColumns = 2;
    static constexpr int kColumnsPerEngine = 8;
    static int ColumnCount() { return kFixedColumns + kColumnsPerEngine * int(kEngineCount); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

    // Rows in place of all held (restart) or after them.
    void addRows(std::vector<DomainSummary>&& rows, bool restart);
    // The rows shown: those whose domain holds text (regardless of case) and, when
    // fallsOnly, where some figure fell by at least threshold per cent.
    void setFilter(const QString& text, bool fallsOnly, double threshold);
    // A fall at least this large is marked (the threshold of the switch).
    void setThreshold(double threshold);

    const DomainSummary& summaryAt(int row) const {
        return m_rows[std::size_t(m_shown[std::size_t(row)])];
    }
    int heldCount() const { return int(m_rows.size()); }

private:
    bool passes(const DomainSummary& s) const;
    void applyOrder();  // filter and sort m_shown afresh

    // A deque: the rows of a new group go in without moving the ten thousand before.
    std::deque<DomainSummary> m_rows;
    std::vector<int> m_shown;  // indexes into m_rows, in the order shown
    QString m_filter;
    bool m_fallsOnly = false;
    double m_threshold = 20;
    int m_sortColumn = -1;  // -1: file order
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

class AllDomainsWindow : public QWidget {
    Q_OBJECT
public:
    explicit AllDomainsWindow(const QString& dataDir, QWidget* parent = nullptr);

    // Whether every row of the file has arrived.
    bool loaded() const { return m_loaded; }

Q_SIGNALS:
    // The file could not be read: which file, and the system's reason.
    void readFailed(const QString& message);

private:
    void load();
    void addPiece(std::vector<DomainSummary>&& rows, bool restart);
    void applyFilter();
    void openDomain(const QModelIndex& index);
    void exportAll();
    void showCount();

    QString m_dataDir;
    QLineEdit* m_filterBox = nullptr;
    QCheckBox* m_fallsOnly = nullptr;
    QDoubleSpinBox* m_threshold = nullptr;
    QPushButton* m_exportButton = nullptr;
    QLabel* m_count = nullptr;
    QTableView* m_table = nullptr;
    DomainSummaryModel* m_model = nullptr;
    bool m_loaded = false;
};

// The export of the window's "导出": the whole history into a new workbook in the
// user's documents folder ("orvex-全部域名-<date>.xlsx", never over an older file),
// written on the file thread, then handed to the desktop's program for spreadsheets;
// messages as ExportToExcel's. done (may be empty) gets true when a program took it.
void ExportAllToExcel(QWidget* parent, const QString& dataDir, std::function<void(bool)> done = {});

}  // namespace orvex
