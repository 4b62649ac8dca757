#include "gui/history/HistoryWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <limits>

#include "core/base/BackgroundThreads.h"
#include "core/base/DateText.h"
#include "core/base/FileQueue.h"
#include "core/base/Mailbox.h"
#include "core/base/MessageLanguage.h"
#include "core/history/ExportPlace.h"
#include "core/history/HistoryFile.h"
#include "gui/history/AllDomainsWindow.h"
#include "gui/history/TrendChart.h"
#include "gui/kit/PlainCellDelegate.h"
#include "gui/kit/UiFont.h"
#include "gui/kit/UiSeams.h"
#include "gui/kit/UiWidgets.h"

namespace orvex {
namespace {

// The window's controls by what they are, with the objectName each carries.
namespace control {
constexpr char kWindow[] = "Form4";
constexpr char kTopBarFrame[] = "Shape1";
constexpr char kScheme[] = "Label1";
constexpr char kDomainList[] = "Combo1";
constexpr char kShowButton[] = "Command1";
constexpr char kExportButton[] = "Command2";
constexpr char kDeleteButton[] = "Command3";
constexpr char kNote[] = "Label2";
constexpr char kAllDomainsButton[] = "CommandAllDomains";
constexpr char kGrid[] = "MS1";
constexpr char kSavesWaiting[] = "LabelSavesWaiting";
}  // namespace control

QString Name(const char* objectName) { return QString::fromLatin1(objectName); }

constexpr int kColumns = kHistoryColumnCount;
// The smallest size the window may be given: the domain list and its buttons in view.
constexpr int kMinimumWidth = 660;
constexpr int kMinimumHeight = 320;
// Twips (1440 to the inch) at 96 dots per inch: 400 -> 27, 300 -> 20, 1300 -> 87.
constexpr int kRowHeight = 27;
constexpr int kNumberWidth = 20;
constexpr int kColumnWidth = 87;
// The window's margins, the grid's columns, and room for its frame, a vertical scroll
// bar and a row-number column widened for three-digit rows.
constexpr int kWidth = 12 + kNumberWidth + (kColumns - 1) * kColumnWidth + 31;
constexpr int kHeight = 520;
// The rows a step of a fill sets after the rows in view: well under a millisecond's
// work on rows the table has already, about one where each cell is made anew.
constexpr int kRowsPerStep = 100;

// Keeps the overlay of the title row on the grid's viewport as the viewport changes
// (a vertical scroll bar appears once the rows do not fit).
class TitleRowTracker : public QObject {
public:
    TitleRowTracker(QTableWidget* grid, QTableView* titleRow)
        : QObject(titleRow), m_grid(grid), m_titleRow(titleRow) {
        grid->viewport()->installEventFilter(this);
        place();
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Move) place();
        return QObject::eventFilter(watched, event);
    }
    void place() {
        const QRect v = m_grid->viewport()->geometry();
        m_titleRow->setGeometry(v.x(), v.y(), v.width(),
                                std::min(v.height(), m_grid->rowHeight(0)));
    }

private:
    QTableWidget* m_grid;
    QTableView* m_titleRow;
};

// A cell of the grid. A value wider than its column (the Sogou counts carry their
// words) shows whole when the pointer rests on it; that tooltip, escaped since the text
// came from a page, is made when it is asked for, not for each of a year's cells.
class GridCell final : public QTableWidgetItem {
public:
    QVariant data(int role) const override {
        if (role != Qt::ToolTipRole) return QTableWidgetItem::data(role);
        const QString t = text();
        if (t.isEmpty()) return QVariant();
        return QString(QStringLiteral("<p style='white-space:pre'>") + t.toHtmlEscaped() +
                       QStringLiteral("</p>"));
    }
};

}  // namespace

HistoryWindow::HistoryWindow(const QString& dataDir, QWidget* parent,
                             const std::optional<QString>& domain)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_dataDir(dataDir),
      m_openOn(domain) {
    SetUpCompanionWindow(this, Name(control::kWindow), kWidth, kHeight);
    setWindowTitle(QStringLiteral("查看历史"));

    // Background and button faces white; the texts stay dark on them whatever the theme.
    QPalette pal = palette();
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Button})
        pal.setColor(role, Qt::white);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText})
        pal.setColor(role, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);

    m_topBarFrame = new QFrame(this);
    m_topBarFrame->setObjectName(Name(control::kTopBarFrame));
    m_topBarFrame->setFrameShape(QFrame::Box);
    m_topBarFrame->setFrameShadow(QFrame::Plain);
    m_topBarFrame->setLineWidth(2);
    QPalette framePalette = m_topBarFrame->palette();
    framePalette.setColor(QPalette::WindowText,
                          QColor(0, 192, 192));  // &H00C0C000 is blue-green-red
    m_topBarFrame->setPalette(framePalette);
    m_topBarFrame->setGeometry(6, 6, kWidth - 12, 50);

    m_scheme = MakeLabel(Name(control::kScheme), QStringLiteral("http://"), this);
    m_scheme->setFont(UiFont(15.75, true));
    m_scheme->setGeometry(16, 14, 84, 34);

    m_domainList = new QComboBox(this);
    m_domainList->setObjectName(Name(control::kDomainList));
    m_domainList->setEditable(false);
    m_domainList->setFont(UiFont(15.75, true));
    m_domainList->setGeometry(100, 14, 300, 34);
    m_domainList->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_domainList->setFocus();  // the window opens on its list: arrow keys choose a domain

    auto button = [this](const char* name, const QString& text, int x) {
        QPushButton* b = MakeButton(Name(name), text, this);
        b->setGeometry(x, 14, 72, 34);
        b->setAutoDefault(true);  // Enter on the focused button works it, as Space does
        return b;
    };
    // "查询" and "导出" each have a place of their own: choosing a domain shows its table
    // anyway, but "导出" is the only way to the export.
    m_showButton = button(control::kShowButton, QStringLiteral("查询"), 412);
    m_exportButton = button(control::kExportButton, QStringLiteral("导出"), 492);
    m_deleteButton = button(control::kDeleteButton, QStringLiteral("删除"), 572);

    m_allDomainsButton =
        button(control::kAllDomainsButton, QStringLiteral("全部域名"), kWidth - 196);
    m_allDomainsButton->setFixedWidth(88);

    m_note = MakeLabel(Name(control::kNote), QStringLiteral("每日保存一次"), this);
    m_note->setFont(UiFont(10.5, true));  // no background of its own: the window shows through
    m_note->setGeometry(kWidth - 98, 19, 92, 24);

    m_grid = new QTableWidget(2, kColumns, this);
    m_grid->setObjectName(Name(control::kGrid));
    m_grid->setGeometry(6, 62, kWidth - 12, kHeight - 68);
    layOutGrid();
    m_chart = AttachTrendChart(this, m_grid);  // under the table, following its texts
    // The window opens at its own size where the screen has room for it, else at the
    // room there is (a small screen, or a large scale), and may be resized either way.
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) {
        // Room for the title bar and the frame.
        const QRect area = screen->availableGeometry();
        resize(std::clamp(width(), kMinimumWidth, std::max(kMinimumWidth, area.width() - 16)),
               std::clamp(height(), kMinimumHeight, std::max(kMinimumHeight, area.height() - 40)));
    }

    // Over the foot of the table, only while saves of this program wait for the file.
    m_savesWaiting = MakeLabel(Name(control::kSavesWaiting), QString(), this);
    m_savesWaiting->setFont(UiFont(9));
    m_savesWaiting->setAutoFillBackground(true);
    QPalette waitingPalette = m_savesWaiting->palette();
    waitingPalette.setColor(QPalette::Window, QColor(255, 255, 225));
    m_savesWaiting->setPalette(waitingPalette);
    m_savesWaiting->setGeometry(8, kHeight - 32, kWidth - 16, 22);
    m_savesWaiting->hide();

    // A step of a fill runs once the events already queued are handled (a repaint of
    // the rows in view among them), each step in an event-loop turn of its own.
    m_fillSteps = new QTimer(this);
    m_fillSteps->setSingleShot(true);
    m_fillSteps->setInterval(0);
    connect(m_fillSteps, &QTimer::timeout, this, &HistoryWindow::fillStep);

    connect(m_domainList, &QComboBox::activated, this, [this](int) { chooseDomain(); });
    connect(m_showButton, &QPushButton::clicked, this, &HistoryWindow::showTable);
    connect(m_exportButton, &QPushButton::clicked, this, &HistoryWindow::exportTable);
    connect(m_deleteButton, &QPushButton::clicked, this, &HistoryWindow::deleteDomain);
    connect(m_allDomainsButton, &QPushButton::clicked, this, &HistoryWindow::openAllDomains);

    // The load: centred, the grid's rows numbered and its titles set, then the domains.
    CentreOnScreen(this);
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        setCell(r, 0, QString::number(r));
        m_grid->setRowHeight(r, kRowHeight);
    }
    const QStringList titles = HistoryTitles();
    for (int c = 0; c < kColumns; ++c) setCell(0, c, titles[c]);
    for (int c = 1; c < kColumns; ++c) setCell(1, c, QString());
    // What the grid shows until a table comes: its title row and one empty row numbered 1.
    m_shownTexts = {titles, QStringList{QStringLiteral("1")}};
    m_shownTexts[0][0] = QString();
    while (m_shownTexts[1].size() < kColumns) m_shownTexts[1].append(QString());
    loadDomains();
}

void HistoryWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_topBarFrame->setGeometry(6, 6, width() - 12, 50);
    // 全部域名 follows 删除, and the note stands after both, at the bar's right end when
    // there is room: it has no background of its own, so nothing may lie under it.
    m_allDomainsButton->move(m_deleteButton->geometry().right() + 12, m_deleteButton->y());
    m_note->move(std::max(m_allDomainsButton->geometry().right() + 12, width() - 110), 19);
    // The table stands in the splitter that holds the chart under it.
    if (QWidget* splitter = m_grid->parentWidget(); splitter && splitter != this)
        splitter->setGeometry(6, 62, width() - 12, height() - 68);
}

void HistoryWindow::layOutGrid() {
    // Row 0 and column 0 of the grid are its fixed title row and row-number column; the
    // widget's own headers would number the cells differently, so they stay hidden.
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    for (QHeaderView* header : {m_grid->horizontalHeader(), m_grid->verticalHeader()}) {
        header->setMinimumSectionSize(1);
        header->setSectionResizeMode(QHeaderView::Fixed);
    }
    m_grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_grid->setColumnWidth(0, kNumberWidth);
    for (int c = 1; c < kColumns; ++c) m_grid->setColumnWidth(c, kColumnWidth);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setItemDelegate(new PlainCellDelegate(m_grid));
    // Tab goes on to the next control (the chart's buttons), as everywhere else; the
    // arrow keys walk the cells. A table of a year's rows would otherwise keep the
    // focus for 3,650 presses of Tab.
    m_grid->setTabKeyNavigation(false);
    m_grid->setWordWrap(false);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    m_titleRow = new QTableView(m_grid);
    m_titleRow->setModel(m_grid->model());
    m_titleRow->setFocusPolicy(Qt::NoFocus);
    m_titleRow->horizontalHeader()->hide();
    m_titleRow->verticalHeader()->hide();
    m_titleRow->horizontalHeader()->setMinimumSectionSize(1);
    m_titleRow->verticalHeader()->setMinimumSectionSize(1);
    m_titleRow->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_titleRow->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_titleRow->setFrameShape(QFrame::NoFrame);
    m_titleRow->setSelectionMode(QAbstractItemView::NoSelection);
    m_titleRow->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_titleRow->setItemDelegate(new PlainCellDelegate(m_titleRow));
    m_titleRow->setWordWrap(false);
    m_titleRow->setColumnWidth(0, kNumberWidth);
    for (int c = 1; c < kColumns; ++c) m_titleRow->setColumnWidth(c, kColumnWidth);
    m_titleRow->setRowHeight(0, kRowHeight);
    connect(m_grid->horizontalScrollBar(), &QScrollBar::valueChanged,
            m_titleRow->horizontalScrollBar(), &QScrollBar::setValue);
    new TitleRowTracker(m_grid, m_titleRow);
}

void HistoryWindow::setCell(int row, int column, const QString& text) {
    QTableWidgetItem* item = m_grid->item(row, column);
    if (!item) {
        item = new GridCell;
        if (column >= 1) item->setTextAlignment(Qt::AlignCenter);
        if (row == 0 || column == 0) {
            // The fixed cells: the grid's title look, and nothing to select.
            item->setFlags(Qt::ItemIsEnabled);
            item->setBackground(QApplication::palette().button());
            item->setForeground(QApplication::palette().buttonText());
        } else {
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        }
        item->setText(text);
        m_grid->setItem(row, column, item);
        return;
    }
    if (item->text() != text) item->setText(text);
}

std::optional<QString> HistoryWindow::selectedDomain() const {
    if (m_domainList->currentIndex() < 0) return std::nullopt;
    return m_domainList->currentText();
}

void HistoryWindow::fillDomains(const QStringList& domains) {
    // Ten thousand domains go in as one list model, not one item at a time; the old
    // model, the list's own, goes with the change.
    m_domainList->setModel(new QStringListModel(domains, m_domainList));
    m_domainList->setCurrentIndex(domains.isEmpty() ? -1 : 0);
}

void HistoryWindow::openAllDomains() { (new AllDomainsWindow(m_dataDir, this))->show(); }

HistoryWindow::TableTexts HistoryWindow::MakeTableTexts(const std::vector<HistoryRow>& rows) {
    TableTexts table;
    table.texts = HistoryGrid(rows);
    table.trend = ReadTrend(rows);
    return table;
}

void HistoryWindow::fillTable(TableTexts table) {
    // Down to the title row and up to the new table: the rows beyond it go with their
    // texts, every cell of the rows kept takes its new text. The chart keeps what it
    // shows until the table is complete.
    m_fillSteps->stop();
    m_chart->holdForFill();
    const int rows = int(table.texts.size());
    m_grid->setRowCount(rows);
    // A year of days numbers its rows in three digits, which the narrow row-number
    // column would cut to "…": it widens just enough for the largest number.
    const int numberWidth =
        std::max(kNumberWidth, m_grid->fontMetrics().horizontalAdvance(QString::number(rows)) + 10);
    m_grid->setColumnWidth(0, numberWidth);
    m_titleRow->setColumnWidth(0, numberWidth);

    // A table opens on its newest days, at its end: the rows in view there go in now.
    const int fit = m_grid->viewport()->height() / kRowHeight + 1;
    const int first = std::max(0, rows - fit);
    Fill fill{std::move(table), first, std::min(rows, first + fit), 0};
    m_fill = std::move(fill);
    setRows(m_fill->viewFirst, m_fill->viewEnd);
    m_grid->scrollToBottom();
    if (m_fill->viewFirst == 0 && m_fill->viewEnd == rows)
        completeFill();
    else
        m_fillSteps->start();
}

void HistoryWindow::fillStep() {
    fillRows(kRowsPerStep);
    if (m_fill) m_fillSteps->start();
}

void HistoryWindow::finishFill() {
    m_fillSteps->stop();
    fillRows(std::numeric_limits<int>::max());
}

void HistoryWindow::fillRows(int budget) {
    if (!m_fill) return;
    Fill& fill = *m_fill;
    const int rows = int(fill.table.texts.size());
    // The rows in view went in first: the others, before and after them, in order.
    while (budget > 0 && fill.next < rows) {
        if (fill.next == fill.viewFirst) {
            fill.next = fill.viewEnd;
            continue;
        }
        const int limit = fill.next < fill.viewFirst ? fill.viewFirst : rows;
        const int end = fill.next + std::min(budget, limit - fill.next);
        setRows(fill.next, end);
        budget -= end - fill.next;
        fill.next = end;
    }
    if (fill.next == fill.viewFirst) fill.next = fill.viewEnd;
    if (fill.next >= rows) completeFill();
}

void HistoryWindow::completeFill() {
    Trend trend = std::move(m_fill->table.trend);
    m_shownTexts = std::move(m_fill->table.texts);
    m_fill.reset();
    m_deleteButton->setEnabled(true);
    m_chart->tableFilled(std::move(trend));
}

void HistoryWindow::setRows(int first, int end) {
    if (first >= end) return;
    const TextGrid& texts = m_fill->table.texts;
    // The texts go in without a change signal per cell; one for the rows follows, which
    // repaints them if they are in view.
    QAbstractItemModel* model = m_grid->model();
    const bool wasBlocked = model->blockSignals(true);
    for (int r = first; r < end; ++r) {
        if (m_grid->rowHeight(r) != kRowHeight) m_grid->setRowHeight(r, kRowHeight);
        if (r == 0) {
            setCell(0, 0, texts[0][0]);
            continue;
        }
        for (int c = 0; c < kColumns; ++c) setCell(r, c, texts[size_t(r)].value(c));
    }
    model->blockSignals(wasBlocked);
    Q_EMIT model->dataChanged(model->index(first, 0), model->index(end - 1, kColumns - 1));
}

void HistoryWindow::read(std::function<void(bool onFileThread)> work) {
    // Saves of this program that wait for the file may wait for another writer's lock
    // (up to a minute), and the file thread with them: the file is then read as it is,
    // beside them. Otherwise on the file thread, behind every file task asked for
    // before (a delete among them), after writing the saves queued for a merged rewrite.
    if (m_deletesUnderWay == 0 && WaitingHistorySaves(m_dataDir) > 0)
        RunInBackground([work = std::move(work)] { work(false); });
    else
        RunSerial([work = std::move(work)] { work(true); });
}

// The window opens on the domain it was asked for when the history holds it.
void HistoryWindow::loadDomains() { refresh(m_openOn); }

void HistoryWindow::refresh(const std::optional<QString>& keep) {
    QPointer<HistoryWindow> self(this);
    const QString dataDir = m_dataDir;
    const std::uint64_t reading = ++m_reads;
    read([self, dataDir, keep, reading](bool onFileThread) {
        if (onFileThread) WriteQueuedHistorySaves(dataDir);
        // Counted before the read: a save written meanwhile is in the file read.
        const std::size_t waiting = WaitingHistorySaves(dataDir);
        QStringList domains;
        std::vector<HistoryRow> rows;
        if (!keep) {
            HistoryListing listing = ReadHistoryListing(dataDir).value_or(HistoryListing());
            domains = std::move(listing.domains);
            rows = std::move(listing.rows);
        } else {
            domains = ReadHistoryDomains(dataDir).value_or(QStringList());
            const std::optional<QString> shown = domains.contains(*keep) ? keep
                                                 : domains.isEmpty()
                                                     ? std::nullopt
                                                     : std::optional(domains.front());
            rows = ReadDomainHistoryRows(dataDir, shown).value_or(std::vector<HistoryRow>());
        }
        TableTexts table = MakeTableTexts(rows);
        PostTo(qApp, [self, keep, reading, waiting, domains = std::move(domains),
                      table = std::move(table)]() mutable {
            if (!self || reading != self->m_reads) return;
            self->fillDomains(domains);
            if (keep && domains.contains(*keep))
                self->m_domainList->setCurrentIndex(int(domains.indexOf(*keep)));
            self->showSavesWaiting(waiting);
            if (domains.isEmpty()) return;  // the title row and one empty row numbered 1
            self->m_deleteButton->setEnabled(false);
            self->fillTable(std::move(table));
        });
    });
}

void HistoryWindow::showSavesWaiting(std::size_t waiting) {
    m_savesWaiting->setVisible(waiting > 0);
    if (waiting == 0) return;
    m_savesWaiting->setText(QStringLiteral("还有%"
                                           "1条查询结果正在等待写入历史文件（可能有其他程序正在写入"
                                           "数据目录），表格显示的是文件现在的内容，写入后自动刷新")
                                .arg(waiting));
    if (m_rereadAfterSaves) return;
    m_rereadAfterSaves = true;
    QPointer<HistoryWindow> self(this);
    const QString dataDir = m_dataDir;
    // Behind the saves on the file thread: when this runs, they are written (or failed).
    RunSerial([self, dataDir] {
        WriteQueuedHistorySaves(dataDir);
        PostTo(qApp, [self] {
            if (!self) return;
            self->m_rereadAfterSaves = false;
            self->refresh(self->selectedDomain());
        });
    });
}

void HistoryWindow::chooseDomain() {
    m_deleteButton->setEnabled(false);
    showTable();
}

void HistoryWindow::showTable() {
    QPointer<HistoryWindow> self(this);
    const QString dataDir = m_dataDir;
    const std::optional<QString> domain = selectedDomain();
    const std::uint64_t reading = ++m_reads;
    read([self, dataDir, domain, reading](bool onFileThread) {
        if (onFileThread) WriteQueuedHistorySaves(dataDir);
        const std::size_t waiting = WaitingHistorySaves(dataDir);
        TableTexts table = MakeTableTexts(
            ReadDomainHistoryRows(dataDir, domain).value_or(std::vector<HistoryRow>()));
        PostTo(qApp, [self, reading, waiting, table = std::move(table)]() mutable {
            if (!self || reading != self->m_reads) return;
            self->showSavesWaiting(waiting);
            self->fillTable(std::move(table));
        });
    });
}

void HistoryWindow::exportTable() {
    finishFill();  // the whole table, not the rows in so far
    ExportToExcel(this, m_shownTexts, selectedDomain().value_or(QString()));
}

void HistoryWindow::deleteDomain() {
    const QString domain = m_domainList->currentText();
    QPointer<HistoryWindow> self(this);
    UiSeams().askOkCancel(
        this, Message("询问"), Message("确定删除%1的历史数据?").arg(domain), MessageIcon::Question,
        [self, domain](bool ok) {
            if (!ok || !self) return;
            const QString dataDir = self->m_dataDir;
            ++self->m_deletesUnderWay;
            const std::uint64_t reading = ++self->m_reads;
            RunSerial([self, dataDir, domain, reading] {
                // A save queued before the delete is written before it, as it was made.
                WriteQueuedHistorySaves(dataDir);
                // An unreadable file is not rewritten; the refill shows what is there.
                const FileResult deleted = DeleteHistoryDomain(dataDir, domain);
                if (!deleted)
                    PostTo(qApp, [self, message = deleted.error().localMessage()] {
                        if (self) Q_EMIT self->deleteFailed(message);
                    });
                HistoryListing listing = ReadHistoryListing(dataDir).value_or(HistoryListing());
                TableTexts table = MakeTableTexts(listing.rows);
                PostTo(qApp, [self, reading, domains = std::move(listing.domains),
                              table = std::move(table)]() mutable {
                    if (!self) return;
                    --self->m_deletesUnderWay;
                    if (reading != self->m_reads) return;  // a read asked for later comes behind
                    self->fillDomains(domains);
                    self->showSavesWaiting(0);
                    self->m_deleteButton->setEnabled(false);
                    self->fillTable(std::move(table));
                });
            });
        },
        DefaultAnswer::Cancel);
}

QString ExportNotOpenedText(const QString& path) {
    return Message("没有可以打开电子表格的程序。工作簿已保存在：") + u'\n' +
           QDir::toNativeSeparators(path);
}

void ExportToExcel(QWidget* parent, const TextGrid& grid, const QString& domain,
                   std::function<void(bool)> done) {
    QPointer<QWidget> owner(parent);
    const QString fileName = ExportFileName(domain, Now().date());
    RunSerial([owner, grid, fileName, done] {
        QString error;
        const QString path = ReserveExportPath(ExportDirectory(), fileName, &error);
        const bool written = !path.isEmpty() && WriteExportWorkbook(path, grid, &error);
        if (!written && !path.isEmpty()) QFile::remove(path);  // the name it reserved, still empty
        // Back on the window thread even when the window has closed meanwhile: the
        // workbook is still handed on, or its failure still told.
        PostTo(qApp, [owner, path, written, error, done] {
            HandOnExportedWorkbook(owner, path, written, error, done);
        });
    });
}

void HandOnExportedWorkbook(const QPointer<QWidget>& owner, const QString& path, bool written,
                            const QString& error, const std::function<void(bool)>& done) {
    if (!written) {
        UiSeams().message(owner.data(), kProgramTitle, error, MessageIcon::None);
        if (done) done(false);
        return;
    }
    // Whether a program took the workbook is known when the opener has ended.
    UiSeams().openFile(path, [owner, path, done](bool opened) {
        if (!opened)
            UiSeams().message(owner.data(), kProgramTitle, ExportNotOpenedText(path),
                              MessageIcon::Information);
        if (done) done(opened);
    });
}

}  // namespace orvex
