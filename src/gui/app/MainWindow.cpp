#include "gui/app/MainWindow.h"

#include "gui/app/Artwork.h"
#include "gui/app/Picture.h"
#include "core/app/ResultRecord.h"
#include "gui/kit/UiSeams.h"
#include "gui/kit/UiWidgets.h"
#include "core/history/History.h"
#include "gui/history/HistoryWindow.h"
#include "gui/probes/DetailPanel.h"
#include "gui/weight/WeightWindow.h"
#include "core/windows/DomainList.h"
#include "gui/windows/DomainListWindow.h"
#include "core/windows/Links.h"
#include "gui/windows/ReportWindow.h"
#include "gui/windows/UpdateQuestion.h"
#include "core/base/BackgroundThreads.h"
#include "core/base/FileQueue.h"
#include "core/base/Mailbox.h"
#include "core/workers/QueryEngine.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace orvex {

namespace {

const QString kTitle = QStringLiteral("Orvex站长工具箱V6.1    新增百度权重查询");
const QString kDetailTip = QStringLiteral("点击查看详情");
const QString kRetryTip = QStringLiteral("如果没有查询结果，请重新查询");
const QString kAutoSaveTip = QStringLiteral("查询结果保存在根目录history文本下，请勿手动修改其格式。");
const QString kBatchTip =
    QStringLiteral("选择批量查询后程序不支持在下拉狂里输入地址.若需添加URL可在助理设置里操作.");
const QString kAddressPrompt = QStringLiteral("请输入需要查询的URL");

// The window's width; its height follows from the controls' own sizes.
constexpr int kWindowWidth = 900;
constexpr int kTableCaptionWidth = 104;
constexpr int kTableHeaderHeight = 38;
constexpr int kTableRowHeight = 40;

// The white, softly bordered panels the window's sections stand on.
Picture* makeCard(QWidget* parent) {
    auto* card = new Picture(
        [](QPainter& p, const QRectF& r, const QWidget&) {
            p.setPen(QPen(palette::kBorder, 1));
            p.setBrush(palette::kCard);
            p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
        },
        parent);
    return card;
}

QLabel* makeCaption(const QString& objectName, const QString& text, QWidget* parent,
                    bool bold = false) {
    QLabel* label = MakeLabel(objectName, text, parent);
    label->setFont(UiFont(9, bold));
    return label;
}

QPushButton* makeButton(const QString& objectName, const QString& text, QWidget* parent) {
    QPushButton* button = MakeButton(objectName, text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(32);
    return button;
}

void keepSpaceWhenHidden(QWidget* w) {
    QSizePolicy policy = w->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    w->setSizePolicy(policy);
}

}  // namespace

// Hands the engine's reports to the window thread. The window may be gone by the time
// a call runs (tests close windows; the program ends during a query), so calls go
// through the application object, which outlives every query, and check the window
// there.
class WindowQuerySink final : public QuerySink {
public:
    WindowQuerySink(MainWindow* window, std::uint64_t generation)
        : m_window(window), m_generation(generation) {}

    void slotValue(Slot slot, const QString& value) override {
        QPointer<MainWindow> window = m_window;
        const std::uint64_t generation = m_generation;
        PostTo(QCoreApplication::instance(), [window, generation, slot, value] {
            if (window) window->applySlotValue(generation, slot, value);
        });
    }
    void groupDone() override {
        QPointer<MainWindow> window = m_window;
        const std::uint64_t generation = m_generation;
        PostTo(QCoreApplication::instance(), [window, generation] {
            if (window) window->applyGroupDone(generation);
        });
    }

private:
    const QPointer<MainWindow> m_window;
    const std::uint64_t m_generation;
};

MainWindow::MainWindow(const QString& dataDir, const Endpoints& endpoints, QWidget* parent)
    : QWidget(parent), m_dataDir(dataDir), m_endpoints(endpoints) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kTitle);
    setWindowIcon(AppIcon());
    // A fixed frame without a maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(UiFont(9));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, palette::kWindow);
    pal.setColor(QPalette::WindowText, palette::kText);
    setPalette(pal);
    setAutoFillBackground(true);

    m_exitAction = [] {
        ShutdownBackground();
        // exit() rather than quit(): quit() would first ask every window to close,
        // which would put the exit question up a second time.
        QCoreApplication::exit(0);
    };

    buildControls();
    load();
}

MainWindow::~MainWindow() = default;

void MainWindow::buildControls() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(14, 14, 14, 14);
    outer->setSpacing(10);
    outer->addWidget(buildAddressRow());
    outer->addWidget(buildRatingsRow());
    outer->addWidget(buildEngineTable());

    // Command9 and the home page title found by the detail query.
    auto* weightRow = new QHBoxLayout;
    weightRow->setSpacing(12);
    auto* command9 = makeButton(QStringLiteral("Command9"), QStringLiteral("百度权重查询"), this);
    connect(command9, &QPushButton::clicked, this, &MainWindow::openWeight);
    weightRow->addWidget(command9);
    m_label17 = makeCaption(QStringLiteral("Label17"), QString(), this, true);
    m_label17->setAlignment(Qt::AlignCenter);
    m_label17->setMinimumWidth(200);
    m_label17->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    weightRow->addWidget(m_label17, 1);
    outer->addLayout(weightRow);

    // The scratch texts of the detail query: never shown.
    m_text11 = new QLineEdit(QStringLiteral("Text4"), this);
    m_text11->setObjectName(QStringLiteral("Text11"));
    m_text14 = new QLineEdit(QStringLiteral("Text4"), this);
    m_text14->setObjectName(QStringLiteral("Text14"));
    for (QLineEdit* scratch : {m_text11, m_text14}) {
        scratch->setGeometry(-2000, -2000, 40, 20);
        scratch->hide();
    }

    auto* detailCard = makeCard(this);
    auto* detailLayout = new QVBoxLayout(detailCard);
    detailLayout->setContentsMargins(10, 8, 10, 8);
    m_frame1 = new DetailPanel(m_combo1, m_label17, m_text11, m_text14, m_endpoints, detailCard);
    m_frame1->setObjectName(QStringLiteral("Frame1"));
    detailLayout->addWidget(m_frame1);
    outer->addWidget(detailCard);

    // Hidden buttons whose actions other parts of the program invoke.
    auto* command5 = new QPushButton(this);
    command5->setObjectName(QStringLiteral("Command5"));
    connect(command5, &QPushButton::clicked, this, &MainWindow::LookupPageRank);
    auto* command6 = new QPushButton(this);
    command6->setObjectName(QStringLiteral("Command6"));
    connect(command6, &QPushButton::clicked, this, &MainWindow::ReloadAddressList);
    auto* command8 = new QPushButton(this);
    command8->setObjectName(QStringLiteral("Command8"));
    connect(command8, &QPushButton::clicked, this, [this] { RunUpdateCheck(this, m_endpoints); });
    for (QPushButton* hidden : {command5, command6, command8}) {
        hidden->setGeometry(-2000, -2000, 10, 10);
        hidden->hide();
    }

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(10);
    connect(m_timer1, &QTimer::timeout, this, &MainWindow::onCompletionPoll);
    m_timer2 = new QTimer(this);
    m_timer2->setObjectName(QStringLiteral("Timer2"));
    m_timer2->setInterval(1000);
    connect(m_timer2, &QTimer::timeout, this, [this] {
        m_timer2->stop();
        RunUpdateCheck(this, m_endpoints);
    });

    // The white panel the Baidu weight window lives in; it covers the whole working area.
    m_picture1 = new Picture(
        [](QPainter& p, const QRectF& r, const QWidget&) { p.fillRect(r, Qt::white); }, this);
    m_picture1->setObjectName(QStringLiteral("Picture1"));
    m_picture1->setClickable(true);
    m_picture1->unsetCursor();
    connect(m_picture1, &Picture::clicked, this, [this] { openLink(QStringLiteral("Picture1")); });

    outer->activate();
    const QSize hint = outer->totalSizeHint();
    setFixedSize(qMax(kWindowWidth, hint.width()), hint.height());
}

QWidget* MainWindow::buildAddressRow() {
    Picture* card = makeCard(this);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(8);

    QLabel* label1 = makeCaption(QStringLiteral("Label1"), QStringLiteral("http://"), card, true);
    label1->setFont(UiFont(12, true));
    QPalette muted = label1->palette();
    muted.setColor(QPalette::WindowText, palette::kMuted);
    label1->setPalette(muted);
    row->addWidget(label1);

    m_combo1 = new QComboBox(card);
    m_combo1->setObjectName(QStringLiteral("Combo1"));
    m_combo1->setEditable(true);
    // Enter starts a query; the typed text never goes into the saved list, and the
    // domain stays exactly as typed (no completion from the list).
    m_combo1->setInsertPolicy(QComboBox::NoInsert);
    m_combo1->setCompleter(nullptr);
    m_combo1->setDuplicatesEnabled(true);
    m_combo1->setMaxVisibleItems(20);
    QFont addressFont = UiFont(15.75, true);
    m_combo1->setFont(addressFont);
    m_combo1->setMinimumWidth(250);
    m_combo1->setMinimumHeight(36);
    m_combo1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_combo1->setToolTip(kBatchTip);
    m_combo1->setEditText(QStringLiteral("Combo1"));
    connect(m_combo1, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!m_filling) onListClick();
    });
    connect(m_combo1->lineEdit(), &QLineEdit::returnPressed, this, &MainWindow::StartQuery);
    row->addWidget(m_combo1, 1);

    m_command1 = makeButton(QStringLiteral("Command1"), QStringLiteral("查询"), card);
    m_command1->setMinimumWidth(72);
    m_command1->setStyleSheet(QStringLiteral(
        "QPushButton { background: #1f6fd1; color: white; border: none; border-radius: 4px;"
        " padding: 6px 18px; font-weight: bold; }"
        "QPushButton:hover { background: #2b7fe3; }"
        "QPushButton:pressed { background: #1a5fb4; }"
        "QPushButton:disabled { background: #a9c2e3; color: #eef3fa; }"));
    connect(m_command1, &QPushButton::clicked, this, &MainWindow::StartQuery);
    row->addWidget(m_command1);

    auto* command2 = makeButton(QStringLiteral("Command2"), QStringLiteral("查看历史"), card);
    connect(command2, &QPushButton::clicked, this, &MainWindow::openHistory);
    row->addWidget(command2);
    auto* command3 = makeButton(QStringLiteral("Command3"), QStringLiteral("复制结果"), card);
    connect(command3, &QPushButton::clicked, this, &MainWindow::openReport);
    row->addWidget(command3);
    auto* command4 = makeButton(QStringLiteral("Command4"), QStringLiteral("添加地址"), card);
    connect(command4, &QPushButton::clicked, this, &MainWindow::openDomainList);
    row->addWidget(command4);
    row->addSpacing(6);

    // Each check box carries its caption in a label of its own; a click on the label
    // works the box.
    auto addCheck = [&](QCheckBox*& box, const QString& boxName, const QString& labelName,
                        const QString& caption, const QString& tip) {
        box = new QCheckBox(card);
        box->setObjectName(boxName);
        box->setToolTip(tip);
        auto* label = new ClickLabel(caption, card);
        label->setObjectName(labelName);
        label->setToolTip(tip);
        label->setCursor(Qt::PointingHandCursor);
        QCheckBox* target = box;
        connect(label, &ClickLabel::clicked, target, [target] {
            if (target->isEnabled()) target->click();
        });
        auto* pair = new QHBoxLayout;
        pair->setSpacing(3);
        pair->addWidget(box);
        pair->addWidget(label);
        row->addLayout(pair);
    };
    addCheck(m_check2, QStringLiteral("Check2"), QStringLiteral("Label18"), QStringLiteral("自动保存"),
             kAutoSaveTip);
    addCheck(m_check1, QStringLiteral("Check1"), QStringLiteral("Label19"), QStringLiteral("批量查询"),
             kBatchTip);
    m_check2->setChecked(true);
    m_check1->setChecked(false);
    connect(m_check1, &QCheckBox::clicked, this, &MainWindow::onBatchSwitch);
    return card;
}

ClickLabel* MainWindow::makeValueLabel(Slot slot, QWidget* parent) {
    auto* label = new ClickLabel(kPending, parent);
    label->setObjectName(SlotObjectName(slot));
    label->setFont(UiFont(9, true));
    label->setAlignment(Qt::AlignCenter);
    label->setToolTip(kDetailTip);
    label->setMinimumWidth(40);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    if (slot != Slot::PageRank) {
        label->setCursor(Qt::PointingHandCursor);
        QPalette link = label->palette();
        link.setColor(QPalette::WindowText, palette::kAccent);
        label->setPalette(link);
    }
    const QString name = SlotObjectName(slot);
    connect(label, &ClickLabel::clicked, this, [this, name] { openLink(name); });
    m_slots[SlotIndex(slot)] = label;
    return label;
}

QWidget* MainWindow::buildRatingsRow() {
    Picture* card = makeCard(this);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(6);

    m_image12 = new Picture(ArrowPainter(false), card);
    m_image12->setObjectName(QStringLiteral("Image12"));
    m_image13 = new Picture(ArrowPainter(true), card);
    m_image13->setObjectName(QStringLiteral("Image13"));
    for (Picture* arrow : {m_image12, m_image13}) {
        arrow->setFixedSize(30, 30);
        arrow->setClickable(true);
        keepSpaceWhenHidden(arrow);
        arrow->hide();
    }
    m_image12->setToolTip(QStringLiteral("上一个域名"));
    m_image13->setToolTip(QStringLiteral("下一个域名"));
    connect(m_image12, &Picture::clicked, this, [this] { stepEntry(-1); });
    connect(m_image13, &Picture::clicked, this, [this] { stepEntry(+1); });

    row->addWidget(m_image12, 0, Qt::AlignVCenter);
    auto* ratings = new QGridLayout;
    ratings->setHorizontalSpacing(8);
    ratings->setVerticalSpacing(4);
    const std::array<Slot, 4> slots = {Slot::ChinaRank, Slot::AlexaRank, Slot::PageRank, Slot::SogouRank};
    for (int i = 0; i < 4; ++i) {
        auto* caption = new Picture(RatingCaptionPainter(i), card);
        caption->setObjectName(QStringLiteral("Image") + QString::number(i + 1));
        caption->setMinimumSize(120, 24);
        ratings->addWidget(caption, 0, i);
        QLabel* value = makeValueLabel(slots[std::size_t(i)], card);
        value->setMinimumHeight(22);
        ratings->addWidget(value, 1, i);
        ratings->setColumnStretch(i, 1);
    }
    row->addLayout(ratings, 1);

    auto* right = new QHBoxLayout;
    right->setSpacing(4);
    right->addWidget(m_image13, 0, Qt::AlignVCenter);
    m_batchProgress = makeCaption(QStringLiteral("LabelBatchProgress"), QString(), card, true);
    m_batchProgress->setFont(UiFont(8, true));
    QPalette accent = m_batchProgress->palette();
    accent.setColor(QPalette::WindowText, palette::kAccent);
    m_batchProgress->setPalette(accent);
    m_batchProgress->setMinimumWidth(48);
    m_batchProgress->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_batchProgress->setToolTip(QStringLiteral("批量查询进度"));
    keepSpaceWhenHidden(m_batchProgress);
    m_batchProgress->hide();
    right->addWidget(m_batchProgress);
    row->addLayout(right);
    return card;
}

QWidget* MainWindow::buildEngineTable() {
    // Image39: the table's background picture, drawn as a grid with a tinted header
    // row and caption column.
    auto* table = new Picture(
        [](QPainter& p, const QRectF& r, const QWidget& w) {
            const QRectF frame = r.adjusted(0.5, 0.5, -0.5, -0.5);
            QPainterPath clip;
            clip.addRoundedRect(frame, 7, 7);
            p.setPen(Qt::NoPen);
            p.setBrush(palette::kCard);
            p.drawPath(clip);
            auto* grid = qobject_cast<QGridLayout*>(w.layout());
            if (grid && grid->rowCount() > 0 && grid->columnCount() > 0) {
                p.save();
                p.setClipPath(clip);
                const QRect header = grid->cellRect(0, 0);
                p.fillRect(QRectF(r.left(), r.top(), r.width(), header.bottom() + 1 - r.top()),
                           palette::kHeader);
                p.fillRect(QRectF(r.left(), r.top(), header.right() + 1 - r.left(), r.height()),
                           palette::kHeader);
                p.setPen(QPen(palette::kGridLine, 1));
                for (int row = 0; row + 1 < grid->rowCount(); ++row) {
                    const qreal y = grid->cellRect(row, 0).bottom() + 1.5;
                    p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
                }
                for (int col = 0; col + 1 < grid->columnCount(); ++col) {
                    const qreal x = grid->cellRect(0, col).right() + 1.5;
                    p.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
                }
                p.restore();
            }
            p.setPen(QPen(palette::kBorder, 1));
            p.setBrush(Qt::NoBrush);
            p.drawPath(clip);
        },
        this);
    table->setObjectName(QStringLiteral("Image39"));
    table->setToolTip(kRetryTip);

    auto* grid = new QGridLayout(table);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->setColumnMinimumWidth(0, kTableCaptionWidth);
    grid->setRowMinimumHeight(0, kTableHeaderHeight);
    grid->setRowMinimumHeight(1, kTableRowHeight);
    grid->setRowMinimumHeight(2, kTableRowHeight);

    QLabel* label3 = makeCaption(QStringLiteral("Label3"), QStringLiteral("搜索引擎"), table, true);
    label3->setAlignment(Qt::AlignCenter);
    grid->addWidget(label3, 0, 0);
    QLabel* label4 = makeCaption(QStringLiteral("Label4"), QStringLiteral("收录情况"), table, true);
    label4->setAlignment(Qt::AlignCenter);
    grid->addWidget(label4, 1, 0);
    QLabel* label5 = makeCaption(QStringLiteral("Label5"), QStringLiteral("反向链接"), table, true);
    label5->setAlignment(Qt::AlignCenter);
    grid->addWidget(label5, 2, 0);

    static const std::array<const char*, kEngineCount> names = {"百度", "谷歌", "雅虎", "搜狗",
                                                                 "SOSO", "必应", "有道"};
    for (std::size_t i = 0; i < kEngineCount; ++i) {
        const int col = int(i) + 1;
        auto* cell = new QWidget(table);
        auto* cellRow = new QHBoxLayout(cell);
        cellRow->setContentsMargins(2, 0, 2, 0);
        cellRow->setSpacing(5);
        cellRow->addStretch();
        auto* icon = new Picture(EngineBadgePainter(i), cell);
        icon->setObjectName(QStringLiteral("Image") + QString::number(5 + int(i)));
        icon->setFixedSize(18, 18);
        cellRow->addWidget(icon);
        QLabel* name = makeCaption(QStringLiteral("Label") + QString::number(6 + int(i)),
                                   QString::fromUtf8(names[i]), cell, true);
        cellRow->addWidget(name);
        cellRow->addStretch();
        grid->addWidget(cell, 0, col);
        grid->addWidget(makeValueLabel(IndexedSlot(i), table), 1, col);
        grid->addWidget(makeValueLabel(BacklinkSlot(i), table), 2, col);
        grid->setColumnStretch(col, 1);
    }
    return table;
}

void MainWindow::load() {
    // 1. The weight panel waits until Command9 asks for it.
    m_picture1->hide();
    // 2. A Linux desktop shows a normal window in its task list; nothing to hide.
    // 3. A second instance is refused before any window is made (main).
    // 4.
    m_resultCache = QStringList{QString(), QString()};
    // 5. Centred on the screen it opens on.
    CentreOnScreen(this);
    // 6.
    m_batchActive = false;
    m_queryDone = false;
    // 7 to 9: the saved list into the address box, its first entry selected.
    fillAddressBox(ReadDomainList(m_dataDir));
    if (m_combo1->count() > 0) selectEntry(0);
    // 10.
    m_timer2->start();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_picture1->setGeometry(rect());
    if (m_weight) m_weight->setGeometry(0, 1, m_picture1->width(), m_picture1->height() - 1);
}

QString MainWindow::addressText() const { return m_combo1->currentText(); }

SiteMetrics MainWindow::slotTexts() const {
    SiteMetrics metrics;
    for (std::size_t k = 0; k < kSlotCount; ++k) metrics[k] = m_slots[k]->text();
    return metrics;
}

void MainWindow::setExitAction(std::function<void()> action) { m_exitAction = std::move(action); }

void MainWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (m_askingExit) return;   // the question is already up
    m_askingExit = true;
    QPointer<MainWindow> self = this;
    UiSeams().askOkCancel(this, QStringLiteral("退出"), QStringLiteral("真的退出吗?"),
                          MessageIcon::Question, [self](bool ok) {
                              if (!self) return;
                              self->m_askingExit = false;
                              if (ok && self->m_exitAction) self->m_exitAction();
                          });
}

// --- the address box -----------------------------------------------------------------

void MainWindow::clearAddressBox() {
    m_filling = true;
    m_combo1->clear();
    m_combo1->clearEditText();
    m_filling = false;
}

void MainWindow::fillAddressBox(const QStringList& entries) {
    // Adding to an empty list selects its first entry on its own; the list click of
    // that selection comes from selectEntry(0), once the whole list is in.
    m_filling = true;
    m_combo1->addItems(entries);
    m_filling = false;
}

void MainWindow::selectEntry(int index) {
    if (index < 0 || index >= m_combo1->count()) return;
    // Selecting the entry that is already selected still counts as a list click: a
    // finished run over one domain shows its record and arrows that way.
    if (m_combo1->currentIndex() == index) {
        m_combo1->setEditText(m_combo1->itemText(index));
        onListClick();
    } else {
        m_combo1->setCurrentIndex(index);
    }
}

void MainWindow::ReloadAddressList() {
    // Behind every write already queued on the file thread, so a list just saved from
    // the domain list window is the one read.
    QPointer<MainWindow> self = this;
    const QString dataDir = m_dataDir;
    RunSerial([self, dataDir] {
        QStringList entries = ReadDomainList(dataDir);
        PostTo(QCoreApplication::instance(), [self, entries = std::move(entries)] {
            if (!self) return;
            self->clearAddressBox();
            self->fillAddressBox(entries);
            self->selectEntry(0);
        });
    });
}

void MainWindow::onListClick() {
    if (!m_check1->isChecked()) return;
    const int p = m_combo1->currentIndex();
    const int n = m_combo1->count();
    if (p < 0) return;   // no entry selected (the list was just emptied)
    if (p < m_resultCache.size()) {
        const auto fields = RecordFields(m_resultCache[p]);
        for (std::size_t k = 0; k < kSlotCount; ++k)
            if (fields[k]) m_slots[k]->setText(*fields[k]);
    }
    if (p == 0) {
        m_image12->hide();
        m_image13->show();
    } else if (p < n - 1) {
        m_image12->show();
        m_image13->show();
    } else if (p == n - 1) {
        m_image13->hide();
        m_image12->show();
    }
    if (m_batchActive) m_image13->hide();
}

void MainWindow::stepEntry(int delta) {
    const int target = m_combo1->currentIndex() + delta;
    if (target < 0 || target >= m_combo1->count()) return;
    m_combo1->setCurrentIndex(target);
}

void MainWindow::onBatchSwitch() {
    const bool on = m_check1->isChecked();
    m_combo1->setEnabled(!on);
    if (on) {
        clearAddressBox();
        fillAddressBox(ReadDomainList(m_dataDir));
        selectEntry(0);
        if (m_combo1->count() >= 2) m_image13->show();
    } else {
        clearAddressBox();
        m_combo1->setFocus();
        m_image13->hide();
        m_image12->hide();
        fillAddressBox(ReadDomainList(m_dataDir));
        selectEntry(0);
    }
}

// --- the query cycle -------------------------------------------------------------------

void MainWindow::resetSlots() {
    for (Slot slot : kResetOrder) slotLabel(slot)->setText(kPending);
}

void MainWindow::StartQuery() {
    if (m_combo1->currentText() == kAddressPrompt) {
        m_combo1->setEditText(QString());
        m_combo1->setFocus();
        return;
    }
    m_image12->hide();
    m_image13->hide();
    // The batch start comes before the reset: selecting entry 0 shows that entry's
    // stored record, and a value this query cannot find (a failed PageRank lookup)
    // must show, and be stored, as pending rather than as the old figure.
    if (m_check1->isChecked() && !m_batchActive) {
        m_batchActive = true;
        selectEntry(0);
    }
    resetSlots();

    const QString domain = m_combo1->currentText();
    ++m_generation;
    if (domain.isEmpty()) {
        m_combo1->setFocus();
        if (m_check1->isChecked() && m_combo1->currentIndex() >= 0) {
            // An empty entry of the saved list has nothing to ask, and its query would
            // never complete: the run would stop at it for good. It keeps the pending
            // record and the run goes on with the next entry.
            QTimer::singleShot(0, this, [this] {
                if (m_check1->isChecked()) writeCacheAndAdvance();
            });
            return;
        }
        StartPageRankLookup(domain, m_endpoints,
                            std::make_shared<WindowQuerySink>(this, m_generation));
        return;
    }
    m_batchActive = true;
    m_combo1->setEnabled(false);
    m_groupsDone.store(0);
    m_timer1->start();
    m_command1->setEnabled(false);
    if (m_check1->isChecked()) {
        m_batchProgress->setText(QString::number(m_combo1->currentIndex() + 1) + u'/' +
                                 QString::number(m_combo1->count()));
        m_batchProgress->show();
    }
    StartOverviewQuery(domain, m_endpoints, std::make_shared<WindowQuerySink>(this, m_generation));
}

void MainWindow::LookupPageRank() {
    StartPageRankLookup(m_combo1->currentText(), m_endpoints,
                        std::make_shared<WindowQuerySink>(this, m_generation));
}

void MainWindow::applySlotValue(std::uint64_t generation, Slot slot, const QString& value) {
    if (generation != m_generation) return;
    slotLabel(slot)->setText(value);
}

void MainWindow::applyGroupDone(std::uint64_t generation) {
    if (generation != m_generation) return;
    m_groupsDone.fetch_add(1);
}

void MainWindow::onCompletionPoll() {
    if (m_groupsDone.load() == 4) {
        m_queryDone = true;
        m_command1->setEnabled(true);
        m_timer1->stop();
        m_combo1->setEnabled(true);
        if (!m_check1->isChecked()) {
            m_combo1->setFocus();
            m_combo1->lineEdit()->selectAll();
        }
        if (m_check2->isChecked()) {
            const QString dataDir = m_dataDir;
            const QString domain = m_combo1->currentText();
            const SiteMetrics metrics = slotTexts();
            RunSerial([dataDir, domain, metrics] { SaveHistory(dataDir, domain, metrics); });
        }
        m_batchProgress->hide();
        if (m_check1->isChecked()) writeCacheAndAdvance();
    }
    if (m_check1->isChecked()) m_combo1->setEnabled(false);
}

void MainWindow::writeCacheAndAdvance() {
    const int p = m_combo1->currentIndex();
    const int n = m_combo1->count();
    if (p >= 0) {
        // The cache grows to any position it is asked to store, so every domain of a
        // run keeps its record however long the list is.
        while (m_resultCache.size() <= p) m_resultCache.append(QString());
        m_resultCache[p] = JoinRecord(slotTexts());
    }
    if (p < n - 1) {
        selectEntry(p + 1);
        StartQuery();
    } else if (p == n - 1) {
        m_batchActive = false;
        m_batchProgress->hide();
        selectEntry(0);
    }
}

// --- companion windows and links ----------------------------------------------------

void MainWindow::openReport() {
    if (!m_queryDone) {
        UiSeams().message(this, QStringLiteral("vizu"), QStringLiteral("你尚未查询域名"),
                          MessageIcon::Information);
        return;
    }
    (new ReportWindow(addressText(), slotTexts(), this))->show();
}

void MainWindow::openHistory() { (new HistoryWindow(m_dataDir, this))->show(); }

void MainWindow::openDomainList() {
    auto* window = new DomainListWindow(m_dataDir, this);
    connect(window, &DomainListWindow::saved, this, &MainWindow::ReloadAddressList);
    window->show();
}

void MainWindow::openWeight() {
    m_picture1->setGeometry(rect());
    if (!m_weight) {
        m_weight = new WeightWindow(m_endpoints, m_picture1);
        // A borderless child of the panel, whatever kind of window it was made as.
        m_weight->setWindowFlags(Qt::Widget);
        m_weight->setGeometry(0, 1, m_picture1->width(), m_picture1->height() - 1);
        connect(m_weight, &WeightWindow::backRequested, m_picture1, &QWidget::hide);
    }
    m_picture1->raise();
    m_picture1->show();
    m_weight->show();
}

void MainWindow::openLink(const QString& controlName) {
    const QString url = LinkUrl(controlName, m_endpoints, m_combo1->currentText());
    if (!url.isEmpty()) UiSeams().openUrl(url);
}

}  // namespace orvex
