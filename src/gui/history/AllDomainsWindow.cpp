#include "gui/history/AllDomainsWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QDoubleSpinBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "core/base/DateText.h"
#include "core/base/FileQueue.h"
#include "core/base/Mailbox.h"
#include "core/history/ExportPlace.h"
#include "core/history/HistoryFile.h"
#include "core/history/Trend.h"
#include "core/history/WholeExport.h"
#include "gui/history/HistoryWindow.h"
#include "gui/kit/CompanionWindow.h"
#include "gui/kit/PlainCellDelegate.h"
#include "gui/kit/UiFont.h"
#include "gui/kit/UiSeams.h"
#include "gui/kit/UiWidgets.h"

namespace orvex {
namespace {

// The window's controls by what they are, with the objectName each carries.
namespace control {
constexpr char kWindow[] = "FormAllDomains";
constexpr char kFilterBox[] = "TextFilter";
constexpr char kFallsOnly[] = "CheckFallsOnly";
constexpr char kThreshold[] = "SpinThreshold";
constexpr char kExportButton[] = "CommandExportAll";
constexpr char kCount[] = "LabelCount";
constexpr char kTable[] = "TableDomains";
}  // namespace control

QString Name(const char* objectName) { return QString::fromLatin1(objectName); }

constexpr int kWidth = 1000;
constexpr int kHeight = 600;
constexpr int kRowHeight = 24;
// The rows of one group the file thread sends.
constexpr std::size_t kPieceRows = 400;

// A quiet red for a fall, a pale one behind a fall beyond the threshold.
const QColor kFallText(0xA1, 0x26, 0x1B);
const QColor kLargeFallGround(0xFB, 0xE9, 0xE7);

// What a column shows of a summary.
struct ColumnOf {
    std::size_t engine = 0;
    FigureKind kind = FigureKind::Indexed;
    int lookBack = -1;  // -1: the latest figure; else the index into kLookBackDays
};

ColumnOf columnOf(int column) {
    const int c = column - DomainSummaryModel::kFixedColumns;
    ColumnOf of;
    of.engine = std::size_t(c / DomainSummaryModel::kColumnsPerEngine);
    const int within = c % DomainSummaryModel::kColumnsPerEngine;
    of.kind = within < 4 ? FigureKind::Indexed : FigureKind::Backlinks;
    of.lookBack = within % 4 - 1;
    return of;
}

const std::optional<FigureChange>* changeAt(const DomainSummary& s, const ColumnOf& of) {
    if (of.lookBack < 0) return nullptr;
    return &s.engines[of.engine].figure(of.kind).change[std::size_t(of.lookBack)];
}

QString changeText(const FigureChange& c) {
    const qint64 d = c.to - c.from;
    QString text = (d > 0 ? QStringLiteral("+") : QString()) + QString::number(d);
    if (c.percent)
        text += QStringLiteral(" (%1%2%)")
                    .arg(*c.percent > 0 ? QStringLiteral("+") : QString(),
                         QString::number(*c.percent == 0 ? 0.0 : *c.percent, 'f', 1));
    return text;
}

// The number a column sorts by; none sorts after every number whichever the order.
std::optional<double> sortKey(const DomainSummary& s, int column) {
    const ColumnOf of = columnOf(column);
    const FigureSummary& f = s.engines[of.engine].figure(of.kind);
    if (of.lookBack < 0) return f.latest ? std::optional<double>(double(*f.latest)) : std::nullopt;
    const std::optional<FigureChange>& c = f.change[std::size_t(of.lookBack)];
    if (!c) return std::nullopt;
    // A change from zero has no per cent: it ranks above every finite rise.
    return c->percent ? *c->percent : (c->to > 0 ? 1e18 : 0.0);
}

}  // namespace

DomainSummaryModel::DomainSummaryModel(QObject* parent) : QAbstractTableModel(parent) {}

int DomainSummaryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_shown.size());
}

int DomainSummaryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount();
}

QVariant DomainSummaryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section == 0) return QStringLiteral("域名");
    if (section == 1) return QStringLiteral("日期");
    const ColumnOf of = columnOf(section);
    if (of.lookBack < 0)
        return QString(EngineName(of.engine) + (of.kind == FigureKind::Indexed
                                                    ? QStringLiteral("收录")
                                                    : QStringLiteral("反链")));
    // The first look-back is the previous saved day, whenever that was.
    if (of.lookBack == 0) return QStringLiteral("前一天");
    return QStringLiteral("%1天").arg(kLookBackDays[std::size_t(of.lookBack)]);
}

QVariant DomainSummaryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(m_shown.size())) return {};
    const DomainSummary& s = summaryAt(index.row());
    const int column = index.column();
    if (column < kFixedColumns) {
        if (role == Qt::DisplayRole) return column == 0 ? s.domain : s.date;
        if (role == Qt::TextAlignmentRole && column == 1) return int(Qt::AlignCenter);
        return {};
    }
    const ColumnOf of = columnOf(column);
    const FigureSummary& f = s.engines[of.engine].figure(of.kind);
    const std::optional<FigureChange>* change = changeAt(s, of);
    switch (role) {
        case Qt::DisplayRole:
            if (!change) return f.latest ? QString::number(*f.latest) : QString();
            return *change ? changeText(**change) : QString();
        case Qt::TextAlignmentRole:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        case Qt::ToolTipRole:
            if (!change || !*change) return {};
            return QStringLiteral("%1：%2 → %3：%4")
                .arg(f.since(std::size_t(of.lookBack)), QString::number((*change)->from), s.date,
                     QString::number((*change)->to));
        case Qt::ForegroundRole:
            if (change && *change && (*change)->percent && *(*change)->percent < 0)
                return kFallText;
            return {};
        case Qt::BackgroundRole:
            if (change && *change && (*change)->percent && -*(*change)->percent >= m_threshold)
                return kLargeFallGround;
            return {};
        default:
            return {};
    }
}

bool DomainSummaryModel::passes(const DomainSummary& s) const {
    if (!m_filter.isEmpty() && !s.domain.contains(m_filter, Qt::CaseInsensitive)) return false;
    return !m_fallsOnly || FellBy(s, m_threshold);
}

void DomainSummaryModel::applyOrder() {
    m_shown.clear();
    m_shown.reserve(m_rows.size());
    for (int i = 0; i < int(m_rows.size()); ++i)
        if (passes(m_rows[std::size_t(i)])) m_shown.push_back(i);
    if (m_sortColumn < 0) return;
    const bool ascending = m_sortOrder == Qt::AscendingOrder;
    if (m_sortColumn < kFixedColumns) {
        const int column = m_sortColumn;
        std::stable_sort(m_shown.begin(), m_shown.end(), [&](int a, int b) {
            const DomainSummary& x = m_rows[std::size_t(a)];
            const DomainSummary& y = m_rows[std::size_t(b)];
            if (column == 0) {
                const int c = x.domain.compare(y.domain, Qt::CaseInsensitive);
                return ascending ? c < 0 : c > 0;
            }
            // Dates as the days they name; a domain without one last.
            const QDate dx = ReadShortDate(x.date);
            const QDate dy = ReadShortDate(y.date);
            if (dx.isValid() != dy.isValid()) return dx.isValid();
            return ascending ? dx < dy : dx > dy;
        });
        return;
    }
    // The keys once per row, not once per comparison.
    std::vector<std::optional<double>> keys(m_rows.size());
    for (int i : m_shown) keys[std::size_t(i)] = sortKey(m_rows[std::size_t(i)], m_sortColumn);
    std::stable_sort(m_shown.begin(), m_shown.end(), [&](int a, int b) {
        const std::optional<double>& x = keys[std::size_t(a)];
        const std::optional<double>& y = keys[std::size_t(b)];
        if (x.has_value() != y.has_value()) return x.has_value();
        if (!x) return false;
        return ascending ? *x < *y : *x > *y;
    });
}

void DomainSummaryModel::sort(int column, Qt::SortOrder order) {
    Q_EMIT layoutAboutToBeChanged();
    m_sortColumn = column;
    m_sortOrder = order;
    applyOrder();
    Q_EMIT layoutChanged();
}

void DomainSummaryModel::addRows(std::vector<DomainSummary>&& rows, bool restart) {
    if (restart) {
        beginResetModel();
        m_rows.assign(std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
        applyOrder();
        endResetModel();
        return;
    }
    // The new rows go after those shown, in file order; a sort is kept up when the
    // last group has come.
    const int first = int(m_rows.size());
    std::vector<int> shown;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (passes(rows[i])) shown.push_back(first + int(i));
    m_rows.insert(m_rows.end(), std::make_move_iterator(rows.begin()),
                  std::make_move_iterator(rows.end()));
    if (shown.empty()) return;
    beginInsertRows({}, int(m_shown.size()), int(m_shown.size() + shown.size()) - 1);
    m_shown.insert(m_shown.end(), shown.begin(), shown.end());
    endInsertRows();
}

void DomainSummaryModel::setFilter(const QString& text, bool fallsOnly, double threshold) {
    beginResetModel();
    m_filter = text;
    m_fallsOnly = fallsOnly;
    m_threshold = threshold;
    applyOrder();
    endResetModel();
}

void DomainSummaryModel::setThreshold(double threshold) {
    m_threshold = threshold;
    if (!m_shown.empty()) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount() - 1));
}

AllDomainsWindow::AllDomainsWindow(const QString& dataDir, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_dataDir(dataDir) {
    SetUpCompanionWindow(this, Name(control::kWindow), kWidth, kHeight);
    setWindowTitle(QStringLiteral("全部域名"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    auto* bar = new QHBoxLayout;
    layout->addLayout(bar);

    m_filterBox = new QLineEdit(this);
    m_filterBox->setObjectName(Name(control::kFilterBox));
    m_filterBox->setPlaceholderText(QStringLiteral("筛选域名"));
    m_filterBox->setClearButtonEnabled(true);
    m_filterBox->setMinimumWidth(260);
    bar->addWidget(m_filterBox);

    m_fallsOnly = new QCheckBox(QStringLiteral("只看下降"), this);
    m_fallsOnly->setObjectName(Name(control::kFallsOnly));
    m_fallsOnly->setToolTip(
        QStringLiteral("只留下某个引擎的收录或反链比前一天、7天前或30天前下降了至少这么多的域名"));
    bar->addWidget(m_fallsOnly);

    m_threshold = new QDoubleSpinBox(this);
    m_threshold->setObjectName(Name(control::kThreshold));
    m_threshold->setRange(0.1, 100);
    m_threshold->setDecimals(1);
    m_threshold->setValue(20);
    m_threshold->setSuffix(QStringLiteral(" %"));
    m_threshold->setToolTip(QStringLiteral("下降多少才算数"));
    bar->addWidget(m_threshold);

    m_count = MakeLabel(Name(control::kCount), QStringLiteral("正在读取…"), this);
    bar->addWidget(m_count, 1);

    m_exportButton = MakeButton(Name(control::kExportButton), QStringLiteral("导出"), this);
    m_exportButton->setToolTip(
        QStringLiteral("全部历史导出到一个工作簿：第一页是这张表，然后每个域名一页"));
    bar->addWidget(m_exportButton);

    m_model = new DomainSummaryModel(this);
    m_table = new QTableView(this);
    m_table->setObjectName(Name(control::kTable));
    m_table->setModel(m_model);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setWordWrap(false);
    m_table->setTabKeyNavigation(false);
    m_table->setItemDelegate(new PlainCellDelegate(m_table, true));
    // Fixed row heights: ten thousand rows are laid out without measuring any of them.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // A click on a title sorts by it (the model re-orders the list of rows shown); until
    // then the rows stand in file order.
    m_table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    m_table->setSortingEnabled(true);
    m_table->setColumnWidth(0, 200);
    m_table->setColumnWidth(1, 84);
    for (int c = DomainSummaryModel::kFixedColumns; c < DomainSummaryModel::ColumnCount(); ++c)
        m_table->setColumnWidth(c, columnOf(c).lookBack < 0 ? 84 : 104);
    layout->addWidget(m_table, 1);

    connect(m_filterBox, &QLineEdit::textChanged, this, &AllDomainsWindow::applyFilter);
    connect(m_fallsOnly, &QCheckBox::toggled, this, &AllDomainsWindow::applyFilter);
    connect(m_threshold, &QDoubleSpinBox::valueChanged, this, [this](double value) {
        if (m_fallsOnly->isChecked())
            applyFilter();
        else
            m_model->setThreshold(value);
    });
    connect(m_table, &QTableView::doubleClicked, this, &AllDomainsWindow::openDomain);
    connect(m_exportButton, &QPushButton::clicked, this, &AllDomainsWindow::exportAll);

    CentreOnScreen(this);
    m_filterBox->setFocus();
    load();
}

void AllDomainsWindow::load() {
    QPointer<AllDomainsWindow> self(this);
    const QString dataDir = m_dataDir;
    RunSerial([self, dataDir] {
        WriteQueuedHistorySaves(dataDir);
        // Each group is shown in a turn of its own, in the order it was read.
        const FileValue<std::vector<DomainSummary>> read = ReadHistorySummary(
            dataDir,
            [&](std::vector<DomainSummary>&& rows, bool restart) {
                PostTo(qApp, [self, rows = std::move(rows), restart]() mutable {
                    if (self) self->addPiece(std::move(rows), restart);
                });
            },
            kPieceRows);
        const QString problem = read ? QString() : read.error().localMessage();
        PostTo(qApp, [self, problem] {
            if (!self) return;
            self->m_loaded = true;
            // A sort chosen while the rows came covers them all now.
            const int column = self->m_table->horizontalHeader()->sortIndicatorSection();
            if (column >= 0 && column < DomainSummaryModel::ColumnCount())
                self->m_model->sort(column,
                                    self->m_table->horizontalHeader()->sortIndicatorOrder());
            self->showCount();
            if (problem.isEmpty()) return;
            // The window says it where the count stands, and whoever opened it may too.
            self->m_count->setText(problem);
            Q_EMIT self->readFailed(problem);
        });
    });
}

void AllDomainsWindow::addPiece(std::vector<DomainSummary>&& rows, bool restart) {
    m_model->addRows(std::move(rows), restart);
    showCount();
}

void AllDomainsWindow::showCount() {
    const int held = m_model->heldCount();
    const int shown = m_model->rowCount();
    QString text = shown == held ? QStringLiteral("共 %1 个域名").arg(held)
                                 : QStringLiteral("%1 / %2 个域名").arg(shown).arg(held);
    if (!m_loaded) text += QStringLiteral("，正在读取…");
    m_count->setText(text);
}

void AllDomainsWindow::applyFilter() {
    m_model->setFilter(m_filterBox->text().trimmed(), m_fallsOnly->isChecked(),
                       m_threshold->value());
    showCount();
}

void AllDomainsWindow::openDomain(const QModelIndex& index) {
    if (!index.isValid()) return;
    (new HistoryWindow(m_dataDir, this, m_model->summaryAt(index.row()).domain))->show();
}

void AllDomainsWindow::exportAll() {
    m_exportButton->setEnabled(false);
    QPointer<AllDomainsWindow> self(this);
    ExportAllToExcel(this, m_dataDir, [self](bool) {
        if (self) self->m_exportButton->setEnabled(true);
    });
}

void ExportAllToExcel(QWidget* parent, const QString& dataDir, std::function<void(bool)> done) {
    QPointer<QWidget> owner(parent);
    const QString fileName = ExportFileName(QStringLiteral("全部域名"), Now().date());
    RunSerial([owner, dataDir, fileName, done] {
        WriteQueuedHistorySaves(dataDir);
        QString error;
        const QString path = ReserveExportPath(ExportDirectory(), fileName, &error);
        bool written = false;
        if (!path.isEmpty()) {
            const WholeExportResult result = WriteWholeHistoryWorkbook(path, dataDir);
            written = result.ok;
            if (!written) {
                error = result.error;
                QFile::remove(path);  // the name it reserved, still empty
            }
        }
        PostTo(qApp, [owner, path, written, error, done] {
            HandOnExportedWorkbook(owner, path, written, error, done);
        });
    });
}

}  // namespace orvex
