#include "gui/app/MainWindow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "core/app/QueryCycleSummary.h"
#include "core/app/RunProgress.h"
#include "core/base/AddressText.h"
#include "core/base/BackgroundThreads.h"
#include "core/base/DataDirLock.h"
#include "core/base/FileQueue.h"
#include "core/base/Mailbox.h"
#include "core/base/MessageLanguage.h"
#include "core/fetch/Fetch.h"
#include "core/links/Links.h"
#include "core/probes/DetailQuery.h"
#include "gui/app/Artwork.h"
#include "gui/app/Picture.h"
#include "gui/history/AllDomainsWindow.h"
#include "gui/history/HistoryWindow.h"
#include "gui/kit/StateMark.h"
#include "gui/kit/UiSeams.h"
#include "gui/kit/UiWidgets.h"
#include "gui/probes/DetailPanel.h"
#include "gui/weight/WeightWindow.h"
#include "gui/windows/DomainListWindow.h"
#include "gui/windows/ReportWindow.h"
#include "gui/windows/UpdateQuestion.h"

namespace orvex {

namespace {

// Every control of the window by what it is, beside its control name: the objectName
// by which tests, the links and the other windows know it. No other line of this file
// spells a control name (the result labels, the ratings' captions and the engines'
// captions and badges are named in the engine table, EngineTable.h).
struct ControlNames {
    const char* window = "Form1";
    // The address row.
    const char* addressCaption = "Label1";  // "http://"
    const char* addressBox = "Combo1";
    const char* queryButton = "Command1";
    const char* historyButton = "Command2";
    const char* allDomainsButton = "CommandAllDomains";
    const char* reportButton = "Command3";
    const char* domainListButton = "Command4";
    const char* autoSave = "Check2";
    const char* autoSaveCaption = "Label18";
    const char* batchMode = "Check1";
    const char* batchModeCaption = "Label19";
    // The batch arrows.
    const char* previousArrow = "Image12";
    const char* nextArrow = "Image13";
    const char* batchProgress = "LabelBatchProgress";
    const char* queryStatus = "LabelQueryStatus";  // under the tables: what went wrong
    // The run's progress under the tables: done/total, time left and the host waited for.
    const char* runProgressBar = "ProgressRun";
    const char* runProgressText = "LabelRunProgress";
    const char* stopButton = "CommandStop";
    // The engine table.
    const char* engineTable = "Image39";
    const char* engineHeader = "Label3";      // "搜索引擎"
    const char* indexedCaption = "Label4";    // "收录情况"
    const char* backlinksCaption = "Label5";  // "反向链接"
    // The weight button, the site title and the detail panel.
    const char* weightButton = "Command9";
    const char* siteTitle = "Label17";
    const char* detailPanel = "Frame1";
    // Hidden controls.
    const char* baiduResultScratch = "Text11";
    const char* googleHostScratch = "Text14";
    const char* pageRankLookup = "Command5";
    const char* listReload = "Command6";
    const char* updateCheck = "Command8";
    const char* completionPoll = "Timer1";
    const char* updateCheckTimer = "Timer2";
    const char* weightPanel = "Picture1";
};
constexpr ControlNames kControl;

QString Name(const char* controlName) { return QString::fromLatin1(controlName); }

// The caption names the program's one version, the one --version prints.
const QString kTitle = QStringLiteral("Orvex站长工具箱V") + QStringLiteral(ORVEX_VERSION) +
                       QStringLiteral("    新增百度权重查询");
// What the empty address box shows in grey.
const QString kAddressPlaceholder = QStringLiteral("输入域名，例如 example.com");
const QString kDetailTip = QStringLiteral("点击查看详情");
const QString kRetryTip = QStringLiteral("如果没有查询结果，请重新查询");
const QString kAutoSaveTip =
    QStringLiteral("查询结果保存在根目录history文本下，请勿手动修改其格式。");
const QString kBatchTip =
    QStringLiteral("选择批量查询后程序不支持在下拉狂里输入地址.若需添加URL可在助理设置里操作.");

// The window's width: room for the caption column and every engine's column, each wide
// enough for Sogou's "约 4994526 条结果"; its height follows from the controls' own sizes.
constexpr int kTableCaptionWidth = 104;
constexpr int kEngineColumnWidth = 112;
constexpr int kWindowWidth = 28 + kTableCaptionWidth + int(kEngineCount) * kEngineColumnWidth;
static_assert(kWindowWidth >= 900, "the window is never narrower than it was with seven engines");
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

QLabel* makeCaption(const char* controlName, const QString& text, QWidget* parent,
                    bool bold = false) {
    QLabel* label = MakeLabel(Name(controlName), text, parent);
    label->setFont(UiFont(9, bold));
    return label;
}

QPushButton* makeButton(const char* controlName, const QString& text, QWidget* parent) {
    QPushButton* button = MakeButton(Name(controlName), text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(32);
    return button;
}

void keepSpaceWhenHidden(QWidget* w) {
    QSizePolicy policy = w->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    w->setSizePolicy(policy);
}

// The colour of a service that is gone, lighter than the marks of StateMark.h.
const QColor kRetiredColour(0xA9, 0xB1, 0xBC);

}  // namespace

// A result slot. A value that did not come from a page (the engine refused, or there
// was no page; a PageRank that its lookup never found) keeps its text but shows in a
// quieter colour with a small mark in its corner, and its tooltip says why (StateMark.h).
class SlotValueLabel final : public ClickLabel {
public:
    SlotValueLabel(Slot slot, QWidget* parent) : ClickLabel(kPending, parent), m_slot(slot) {
        setObjectName(SlotObjectName(slot));
        setFont(UiFont(9, true));
        setAlignment(Qt::AlignCenter);
        setMinimumWidth(40);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        if (clickable()) setCursor(Qt::PointingHandCursor);
        setStatus(SlotStatus{});
    }

    // The PageRank slot has no page to open, nor has a service that is gone.
    bool clickable() const { return m_slot != Slot::PageRank && !m_retired; }

    void setStatus(const SlotStatus& status) {
        m_retired = status.state == ProbeState::Retired;
        m_mark = StateMarkColour(status);
        setProperty("troubled", m_mark.isValid());
        setProperty("retired", m_retired);
        if (clickable())
            setCursor(Qt::PointingHandCursor);
        else
            unsetCursor();
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, m_mark.isValid() ? m_mark
                                           : m_retired      ? kRetiredColour
                                           : clickable()    ? palette::kAccent
                                                            : palette::kText);
        setPalette(pal);
        // A service that is gone says why, in one quiet sentence and a normal weight.
        QFont f = font();
        f.setBold(!m_retired);
        setFont(f);
        if (m_retired) {
            setToolTip(status.reason);
            update();
            return;
        }
        // A figure keeps the tooltip it always had; anything else says why first.
        setToolTip(StateIsPlain(status) ? kDetailTip
                   : clickable()        ? status.reason + u'\n' + kDetailTip
                                        : status.reason);
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        ClickLabel::paintEvent(event);
        QPainter p(this);
        PaintStateMark(p, *this, m_mark);
    }

private:
    const Slot m_slot;
    QColor m_mark;  // invalid: a figure as it came
    bool m_retired = false;
};

MainWindow::MainWindow(const QString& dataDir, const Endpoints& endpoints, QWidget* parent)
    : QWidget(parent), m_dataDir(dataDir), m_endpoints(endpoints) {
    setObjectName(Name(kControl.window));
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

    // The cycle first: the controls wire themselves to it. It reports nothing until
    // it is told something, so the controls may come after it.
    m_cycle = new QueryCycle(m_dataDir, m_endpoints, *this, this);
    m_cycle->completionPoll()->setObjectName(Name(kControl.completionPoll));
    buildControls();

    // A writer of the data directory that has waited a second for its lock (another
    // window or orvex-cli holds it) says so in the status line, until the file work
    // queued so far is done.
    QPointer<MainWindow> self = this;
    SetLockWaitNotice([self](const LockWait& wait) {
        PostTo(qApp, [self, text = wait.localMessage()] {
            if (!self) return;
            self->m_lockWait = text;
            self->showStatusLine();
            RunSerial([self] {
                PostTo(qApp, [self] {
                    if (!self) return;
                    self->m_lockWait.clear();
                    self->showStatusLine();
                });
            });
        });
    });
    load();
}

MainWindow::~MainWindow() {
    // The cycle reports to this object, which is half gone once this body has run: it
    // goes first, and the controls that feed it are cut off before they are destroyed.
    disconnect(m_addressBox, nullptr, this, nullptr);
    disconnect(m_addressBox->lineEdit(), nullptr, this, nullptr);
    delete m_cycle;
    m_cycle = nullptr;
    SetLockWaitNotice(nullptr);
}

void MainWindow::buildControls() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(14, 14, 14, 14);
    outer->setSpacing(10);
    outer->addWidget(buildAddressRow());
    outer->addWidget(buildRatingsRow());
    outer->addWidget(buildEngineTable());

    // Two lines under the tables that say what went wrong in the last query, the
    // conclusion (what was saved, or not) first; empty while all is well. A longer text
    // wraps, and its whole stands in the tooltip. Its room is kept, so the window does
    // not jump.
    m_statusLine = makeCaption(kControl.queryStatus, QString(), this);
    m_statusLine->setWordWrap(true);
    m_statusLine->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette warm = m_statusLine->palette();
    warm.setColor(QPalette::WindowText, kBlockedMarkColour);
    m_statusLine->setPalette(warm);
    m_statusLine->setContentsMargins(6, 0, 6, 0);
    m_statusLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_statusLine->setFixedHeight(2 * m_statusLine->fontMetrics().lineSpacing() + 2);
    keepSpaceWhenHidden(m_statusLine);
    m_statusLine->hide();
    outer->addWidget(m_statusLine);

    // While a batch run goes on: how far it is, how long it still takes at the engines'
    // pace and which engine it waits for; the stop button (or Esc) ends a run or a query.
    auto* progressRow = new QHBoxLayout;
    progressRow->setSpacing(8);
    m_runProgressBar = new QProgressBar(this);
    m_runProgressBar->setObjectName(Name(kControl.runProgressBar));
    m_runProgressBar->setFormat(QStringLiteral("%v/%m"));
    m_runProgressBar->setMaximumHeight(m_statusLine->minimumHeight() + 4);
    m_runProgressBar->setMaximumWidth(180);
    progressRow->addWidget(m_runProgressBar);
    m_runProgressText = makeCaption(kControl.runProgressText, QString(), this);
    m_runProgressText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    progressRow->addWidget(m_runProgressText, 1);
    m_stopButton = makeButton(kControl.stopButton, QStringLiteral("停止"), this);
    m_stopButton->setToolTip(QStringLiteral("停止查询（Esc）：已完成的域名已保存"));
    connect(m_stopButton, &QPushButton::clicked, this, &MainWindow::StopQuery);
    progressRow->addWidget(m_stopButton);
    for (QWidget* w :
         {static_cast<QWidget*>(m_runProgressBar), static_cast<QWidget*>(m_runProgressText),
          static_cast<QWidget*>(m_stopButton)}) {
        keepSpaceWhenHidden(w);
        w->hide();
    }
    outer->addLayout(progressRow);
    // Esc stops only while something runs: otherwise it belongs to the weight panel.
    m_escapeStops = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    m_escapeStops->setContext(Qt::WindowShortcut);
    m_escapeStops->setEnabled(false);
    connect(m_escapeStops, &QShortcut::activated, this, &MainWindow::StopQuery);
    m_runProgressTimer = new QTimer(this);
    m_runProgressTimer->setInterval(500);
    connect(m_runProgressTimer, &QTimer::timeout, this, &MainWindow::refreshRunProgress);

    // The weight button and the home page title found by the detail query.
    auto* weightRow = new QHBoxLayout;
    weightRow->setSpacing(12);
    auto* weightButton = makeButton(kControl.weightButton, QStringLiteral("百度权重查询"), this);
    connect(weightButton, &QPushButton::clicked, this, &MainWindow::openWeight);
    weightRow->addWidget(weightButton);
    m_siteTitle = makeCaption(kControl.siteTitle, QString(), this, true);
    m_siteTitle->setAlignment(Qt::AlignCenter);
    m_siteTitle->setMinimumWidth(200);
    m_siteTitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    weightRow->addWidget(m_siteTitle, 1);
    outer->addLayout(weightRow);

    // The scratch texts of the detail query: never shown.
    m_baiduResultScratch = new QLineEdit(detail_text::kScratchInitial, this);
    m_baiduResultScratch->setObjectName(Name(kControl.baiduResultScratch));
    m_googleHostScratch = new QLineEdit(detail_text::kScratchInitial, this);
    m_googleHostScratch->setObjectName(Name(kControl.googleHostScratch));
    for (QLineEdit* scratch : {m_baiduResultScratch, m_googleHostScratch}) {
        scratch->setGeometry(-2000, -2000, 40, 20);
        scratch->hide();
    }

    auto* detailCard = makeCard(this);
    auto* detailLayout = new QVBoxLayout(detailCard);
    detailLayout->setContentsMargins(10, 8, 10, 8);
    m_detailPanel = new DetailPanel(m_addressBox, m_siteTitle, m_baiduResultScratch,
                                    m_googleHostScratch, m_endpoints, detailCard);
    m_detailPanel->setObjectName(Name(kControl.detailPanel));
    detailLayout->addWidget(m_detailPanel);
    outer->addWidget(detailCard);

    // Hidden buttons whose actions other parts of the program invoke.
    auto* pageRankLookup = new QPushButton(this);
    pageRankLookup->setObjectName(Name(kControl.pageRankLookup));
    connect(pageRankLookup, &QPushButton::clicked, this, &MainWindow::LookupPageRank);
    auto* listReload = new QPushButton(this);
    listReload->setObjectName(Name(kControl.listReload));
    connect(listReload, &QPushButton::clicked, this, &MainWindow::ReloadAddressList);
    auto* updateCheck = new QPushButton(this);
    updateCheck->setObjectName(Name(kControl.updateCheck));
    connect(updateCheck, &QPushButton::clicked, this,
            [this] { RunUpdateCheck(this, m_endpoints); });
    for (QPushButton* hidden : {pageRankLookup, listReload, updateCheck}) {
        hidden->setGeometry(-2000, -2000, 10, 10);
        hidden->hide();
    }

    // The one-shot start of the update check, a second after the window opened.
    m_updateCheckTimer = new QTimer(this);
    m_updateCheckTimer->setObjectName(Name(kControl.updateCheckTimer));
    m_updateCheckTimer->setInterval(1000);
    connect(m_updateCheckTimer, &QTimer::timeout, this, [this] {
        m_updateCheckTimer->stop();
        RunUpdateCheck(this, m_endpoints);
    });

    // The white panel the Baidu weight window lives in; it covers the whole working area.
    m_weightPanel = new Picture(
        [](QPainter& p, const QRectF& r, const QWidget&) { p.fillRect(r, Qt::white); }, this);
    m_weightPanel->setObjectName(Name(kControl.weightPanel));
    m_weightPanel->setClickable(true);
    m_weightPanel->unsetCursor();
    connect(m_weightPanel, &Picture::clicked, this,
            [this] { openUrl(WeightPanelLinkUrl(m_endpoints, m_addressBox->currentText())); });

    outer->activate();
    const QSize hint = outer->totalSizeHint();
    setFixedSize(qMax(kWindowWidth, hint.width()), hint.height());
}

QWidget* MainWindow::buildAddressRow() {
    Picture* card = makeCard(this);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(8);

    QLabel* addressCaption =
        makeCaption(kControl.addressCaption, QStringLiteral("http://"), card, true);
    addressCaption->setFont(UiFont(12, true));
    QPalette muted = addressCaption->palette();
    muted.setColor(QPalette::WindowText, palette::kMuted);
    addressCaption->setPalette(muted);
    row->addWidget(addressCaption);

    m_addressBox = new QComboBox(card);
    m_addressBox->setObjectName(Name(kControl.addressBox));
    m_addressBox->setEditable(true);
    // Enter starts a query; the typed text never goes into the saved list, and the
    // domain stays exactly as typed (no completion from the list).
    m_addressBox->setInsertPolicy(QComboBox::NoInsert);
    m_addressBox->setCompleter(nullptr);
    m_addressBox->setDuplicatesEnabled(true);
    m_addressBox->setMaxVisibleItems(20);
    QFont addressFont = UiFont(15.75, true);
    m_addressBox->setFont(addressFont);
    // Wide enough for the grey hint of the empty box, whole.
    m_addressBox->setMinimumWidth(
        std::max(250, QFontMetrics(addressFont).horizontalAdvance(kAddressPlaceholder) + 48));
    m_addressBox->setMinimumHeight(36);
    m_addressBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_addressBox->setToolTip(kBatchTip);
    // Empty until the saved list is loaded, with a grey hint of what belongs there.
    m_addressBox->lineEdit()->setPlaceholderText(kAddressPlaceholder);
    m_cycle->setAddressText(QString());
    // Typing (and the detail query's writes) and choosing an entry go to the cycle;
    // the box's signals while it shows the cycle's own changes do not.
    connect(m_addressBox, &QComboBox::editTextChanged, this, [this](const QString& text) {
        if (!m_showingAddressBox) m_cycle->setAddressText(text);
    });
    connect(m_addressBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_showingAddressBox) m_cycle->chooseEntry(index);
    });
    connect(m_addressBox->lineEdit(), &QLineEdit::returnPressed, this, &MainWindow::StartQuery);
    row->addWidget(m_addressBox, 1);

    m_queryButton = makeButton(kControl.queryButton, QStringLiteral("查询"), card);
    m_queryButton->setMinimumWidth(72);
    MakeAccentButton(m_queryButton);
    connect(m_queryButton, &QPushButton::clicked, this, &MainWindow::StartQuery);
    row->addWidget(m_queryButton);

    auto* historyButton = makeButton(kControl.historyButton, QStringLiteral("查看历史"), card);
    connect(historyButton, &QPushButton::clicked, this, &MainWindow::openHistory);
    row->addWidget(historyButton);
    auto* allDomainsButton =
        makeButton(kControl.allDomainsButton, QStringLiteral("全部域名"), card);
    allDomainsButton->setToolTip(QStringLiteral("所有域名的最新收录、反链和涨跌一览"));
    connect(allDomainsButton, &QPushButton::clicked, this,
            [this] { (new AllDomainsWindow(m_dataDir, this))->show(); });
    row->addWidget(allDomainsButton);
    auto* reportButton = makeButton(kControl.reportButton, QStringLiteral("复制结果"), card);
    connect(reportButton, &QPushButton::clicked, this, &MainWindow::openReport);
    row->addWidget(reportButton);
    auto* domainListButton =
        makeButton(kControl.domainListButton, QStringLiteral("添加地址"), card);
    connect(domainListButton, &QPushButton::clicked, this, &MainWindow::openDomainList);
    row->addWidget(domainListButton);
    row->addSpacing(6);

    // Each check box carries its caption in a label of its own; a click on the label
    // works the box.
    auto addCheck = [&](QCheckBox*& box, const char* boxName, const char* captionName,
                        const QString& caption, const QString& tip) {
        box = new QCheckBox(card);
        box->setObjectName(Name(boxName));
        box->setToolTip(tip);
        auto* label = new ClickLabel(caption, card);
        label->setObjectName(Name(captionName));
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
    addCheck(m_autoSave, kControl.autoSave, kControl.autoSaveCaption, QStringLiteral("自动保存"),
             kAutoSaveTip);
    addCheck(m_batchMode, kControl.batchMode, kControl.batchModeCaption, QStringLiteral("批量查询"),
             kBatchTip);
    m_autoSave->setChecked(m_cycle->autoSave());
    m_batchMode->setChecked(m_cycle->batchMode());
    connect(m_autoSave, &QCheckBox::toggled, m_cycle, &QueryCycle::setAutoSave);
    connect(m_batchMode, &QCheckBox::clicked, m_cycle, &QueryCycle::switchBatchMode);
    return card;
}

SlotValueLabel* MainWindow::makeValueLabel(Slot slot, QWidget* parent) {
    auto* label = new SlotValueLabel(slot, parent);
    connect(label, &ClickLabel::clicked, this, [this, slot, label] {
        if (label->clickable())
            openUrl(SlotLinkUrl(slot, m_endpoints, m_addressBox->currentText()));
    });
    m_slotLabels[SlotIndex(slot)] = label;
    return label;
}

QWidget* MainWindow::buildRatingsRow() {
    Picture* card = makeCard(this);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(6);

    m_previousArrow = new Picture(ArrowPainter(false), card);
    m_previousArrow->setObjectName(Name(kControl.previousArrow));
    m_nextArrow = new Picture(ArrowPainter(true), card);
    m_nextArrow->setObjectName(Name(kControl.nextArrow));
    for (Picture* arrow : {m_previousArrow, m_nextArrow}) {
        arrow->setFixedSize(30, 30);
        arrow->setClickable(true);
        keepSpaceWhenHidden(arrow);
        arrow->hide();
    }
    m_previousArrow->setToolTip(QStringLiteral("上一个域名"));
    m_nextArrow->setToolTip(QStringLiteral("下一个域名"));
    connect(m_previousArrow, &Picture::clicked, m_cycle, [this] { m_cycle->stepEntry(-1); });
    connect(m_nextArrow, &Picture::clicked, m_cycle, [this] { m_cycle->stepEntry(+1); });

    row->addWidget(m_previousArrow, 0, Qt::AlignVCenter);
    auto* ratings = new QGridLayout;
    ratings->setHorizontalSpacing(8);
    ratings->setVerticalSpacing(4);
    for (int i = 0; i < int(kRatingCount); ++i) {
        auto* caption = new Picture(RatingCaptionPainter(i), card);
        caption->setObjectName(Name(kRatings[std::size_t(i)].captionControl));
        caption->setMinimumSize(120, 24);
        ratings->addWidget(caption, 0, i);
        QLabel* value = makeValueLabel(Slot(i), card);
        value->setMinimumHeight(22);
        ratings->addWidget(value, 1, i);
        ratings->setColumnStretch(i, 1);
    }
    row->addLayout(ratings, 1);

    auto* right = new QHBoxLayout;
    right->setSpacing(4);
    right->addWidget(m_nextArrow, 0, Qt::AlignVCenter);
    m_batchProgress = makeCaption(kControl.batchProgress, QString(), card, true);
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
    // The table's background picture, drawn as a grid with a tinted header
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
    table->setObjectName(Name(kControl.engineTable));
    table->setToolTip(kRetryTip);

    auto* grid = new QGridLayout(table);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->setColumnMinimumWidth(0, kTableCaptionWidth);
    grid->setRowMinimumHeight(0, kTableHeaderHeight);
    grid->setRowMinimumHeight(1, kTableRowHeight);
    grid->setRowMinimumHeight(2, kTableRowHeight);

    QLabel* header = makeCaption(kControl.engineHeader, QStringLiteral("搜索引擎"), table, true);
    header->setAlignment(Qt::AlignCenter);
    grid->addWidget(header, 0, 0);
    QLabel* indexed = makeCaption(kControl.indexedCaption, QStringLiteral("收录情况"), table, true);
    indexed->setAlignment(Qt::AlignCenter);
    grid->addWidget(indexed, 1, 0);
    QLabel* backlinks =
        makeCaption(kControl.backlinksCaption, QStringLiteral("反向链接"), table, true);
    backlinks->setAlignment(Qt::AlignCenter);
    grid->addWidget(backlinks, 2, 0);

    for (std::size_t i = 0; i < kEngineCount; ++i) {
        const int col = int(i) + 1;
        auto* cell = new QWidget(table);
        auto* cellRow = new QHBoxLayout(cell);
        cellRow->setContentsMargins(2, 0, 2, 0);
        cellRow->setSpacing(5);
        cellRow->addStretch();
        auto* icon = new Picture(EngineBadgePainter(i), cell);
        icon->setObjectName(Name(kEngines[i].badgeControl));
        icon->setFixedSize(18, 18);
        cellRow->addWidget(icon);
        QLabel* name = makeCaption(kEngines[i].captionControl, EngineName(i), cell, true);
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
    // The weight panel waits until its button asks for it.
    m_weightPanel->hide();
    // A Linux desktop lists a normal window in its task list, and a second instance is
    // refused before any window is made (main): nothing to do for either here.
    // The cache of two empty records, the flags cleared and the saved list in the
    // address box with its first entry selected; centred on the screen in between.
    CentreOnScreen(this);
    m_cycle->load();
    // libcurl sets itself up beside the window, before the first query needs it.
    PrepareFetching();
    // The first domain is selected, so that typing replaces it.
    focusAddressBox(true);
    // The update check runs a second later.
    m_updateCheckTimer->start();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_weightPanel->setGeometry(rect());
    if (m_weightWindow)
        m_weightWindow->setGeometry(0, 1, m_weightPanel->width(), m_weightPanel->height() - 1);
}

QString MainWindow::addressText() const { return m_addressBox->currentText(); }

void MainWindow::setExitAction(std::function<void()> action) { m_exitAction = std::move(action); }

void MainWindow::exitWithoutQuestion() {
    if (m_exitAction) m_exitAction();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (m_askingExit) return;  // the question is already up
    m_askingExit = true;
    QPointer<MainWindow> self = this;
    UiSeams().askOkCancel(this, Message("退出"), Message("真的退出吗?"), MessageIcon::Question,
                          [self](bool ok) {
                              if (!self) return;
                              self->m_askingExit = false;
                              if (ok && self->m_exitAction) self->m_exitAction();
                          });
}

void MainWindow::StartQuery() { m_cycle->start(); }

void MainWindow::ReloadAddressList() { m_cycle->reloadAddressList(); }

void MainWindow::LookupPageRank() { m_cycle->lookUpPageRank(); }

void MainWindow::reportStartProblems(const QStringList& problems) {
    if (problems.isEmpty()) return;
    // Queued: the box comes once the event loop runs, over the window already shown.
    QTimer::singleShot(0, this, [this, problems] {
        UiSeams().message(this, kProgramTitle,
                          Message("读取设置文件时发现以下问题：") + u'\n' + problems.join(u'\n'),
                          MessageIcon::Warning);
    });
}

// --- what the query cycle shows ------------------------------------------------------

void MainWindow::showSlot(Slot slot, const QString& text) {
    m_slotLabels[SlotIndex(slot)]->setText(text);
}

void MainWindow::showSlotState(Slot slot, const SlotStatus& status) {
    m_slotLabels[SlotIndex(slot)]->setStatus(status);
}

void MainWindow::showAddressBox(const AddressBox& box, bool listReplaced) {
    m_showingAddressBox = true;
    if (listReplaced) {
        m_addressBox->clear();
        m_addressBox->clearEditText();
        m_addressBox->addItems(box.entries);
        // The drop-down is as wide as its longest entry, however narrow the box.
        int widest = 0;
        const QFontMetrics metrics(m_addressBox->view()->font());
        for (const QString& entry : box.entries)
            widest = qMax(widest, metrics.horizontalAdvance(entry));
        m_addressBox->view()->setMinimumWidth(
            widest + 2 * metrics.averageCharWidth() +
            m_addressBox->view()->verticalScrollBar()->sizeHint().width());
    }
    if (m_addressBox->currentIndex() != box.current) m_addressBox->setCurrentIndex(box.current);
    if (m_addressBox->currentText() != box.text) m_addressBox->setEditText(box.text);
    m_showingAddressBox = false;
}

void MainWindow::setAddressBoxEnabled(bool enabled) { m_addressBox->setEnabled(enabled); }

void MainWindow::focusAddressBox(bool selectAll) {
    m_addressBox->setFocus();
    if (selectAll) m_addressBox->lineEdit()->selectAll();
}

void MainWindow::showArrows(bool previous, bool next) {
    m_previousArrow->setVisible(previous);
    m_nextArrow->setVisible(next);
}

void MainWindow::showBatchProgress(int entry, int count) {
    if (entry < 0) {
        m_batchProgress->hide();
        return;
    }
    m_batchProgress->setText(QString::number(entry + 1) + u'/' + QString::number(count));
    m_batchProgress->show();
}

void MainWindow::StopQuery() { m_cycle->stop(); }

void MainWindow::showRunProgress(int done, int total, bool running) {
    if (running && !m_runClock.isValid()) m_runClock.start();
    if (!running) {
        m_runClock.invalidate();
        m_runProgressTimer->stop();
        m_runProgressBar->hide();
        m_runProgressText->hide();
        if (!m_cycle->running()) {
            m_stopButton->hide();
            m_escapeStops->setEnabled(false);
        }
        return;
    }
    m_runProgressBar->setRange(0, std::max(total, 1));
    m_runProgressBar->setValue(std::min(done, total));
    m_runProgressBar->show();
    m_runProgressText->show();
    m_stopButton->show();
    m_escapeStops->setEnabled(true);
    if (!m_runProgressTimer->isActive()) m_runProgressTimer->start();
    refreshRunProgress();
}

void MainWindow::refreshRunProgress() {
    const RunProgress p =
        CurrentRunProgress(*m_cycle, m_endpoints, m_runClock.isValid() ? m_runClock.elapsed() : 0);
    if (!p.running) return;
    m_runProgressBar->setRange(0, std::max(p.total, 1));
    m_runProgressBar->setValue(std::min(p.done, p.total));
    m_runProgressText->setText(RunProgressTextZh(p));
}

void MainWindow::queryStopped(const QueryOutcome&) {
    m_queryButton->setEnabled(true);
    m_stopButton->hide();
    m_escapeStops->setEnabled(false);
    m_queryTrouble = QStringLiteral("查询已停止，本次未完成的结果没有保存");
    showStatusLine();
}

void MainWindow::queryStarted(const QueryTarget& target) {
    m_stopButton->show();
    m_escapeStops->setEnabled(true);
    m_queryButton->setEnabled(false);
    m_queryTrouble.clear();
    m_saveTrouble.clear();
    m_pasteNote =
        target.pastedAddress.isEmpty()
            ? QString()
            : Message("已按网址%1中的域名%2查询").arg(target.pastedAddress, target.domain);
    // What a batch run passed over stays in view until the next run.
    if (target.entry <= 0) m_skipTrouble.clear();
    showStatusLine();
}

void MainWindow::queryCompleted(const QueryOutcome& outcome) {
    m_queryButton->setEnabled(true);
    if (!m_cycle->runUnderWay()) {
        m_stopButton->hide();
        m_escapeStops->setEnabled(false);
    }
    QStringList trouble;
    for (const QString& part :
         {TroubleSentence(outcome.states), NotFoundHint(outcome.states, outcome.target.domain)})
        if (!part.isEmpty()) trouble.append(part);
    m_queryTrouble = trouble.join(QStringLiteral("；"));
    showStatusLine();
}

void MainWindow::historySaved(const SaveOutcome& outcome) {
    switch (outcome.kind) {
        case SaveOutcome::Kind::Saved:
            return;
        case SaveOutcome::Kind::NothingLearned:
            m_saveTrouble = Message("没有取得可保存的数值，本次结果未保存");
            break;
        case SaveOutcome::Kind::Failed:
            // Each failed try says so again, in this one line.
            m_saveTrouble = outcome.error ? Message("无法保存%1的历史记录：%2")
                                                .arg(outcome.domain, outcome.error->localMessage())
                                          : Message("无法保存%1的历史记录").arg(outcome.domain);
            break;
    }
    showStatusLine();
}

void MainWindow::addressRefused(const QString&, int entry) {
    if (entry >= 0) {
        // A batch run goes on: a dialog would stop it at every such entry.
        m_skipTrouble =
            Message("批量查询跳过了第%1个地址：%2").arg(entry + 1).arg(AddressRefusalMessage());
        showStatusLine();
        return;
    }
    // One message at a time, however often the button is pressed.
    if (m_refusalShown) return;
    m_refusalShown = true;
    QPointer<MainWindow> self = this;
    UiSeams().message(this, kProgramTitle, AddressRefusalMessage(), MessageIcon::Warning, [self] {
        if (self) self->m_refusalShown = false;
    });
}

QString MainWindow::statusLineText() const { return m_statusLine->text(); }

void MainWindow::showStatusLine() {
    QStringList parts;
    // The conclusion first: what became of the save, then why.
    for (const QString& part :
         {m_saveTrouble, m_queryTrouble, m_skipTrouble, m_lockWait, m_pasteNote})
        if (!part.isEmpty()) parts.append(part);
    const QString text = parts.join(Message("。"));
    m_statusLine->setText(text);
    m_statusLine->setToolTip(text);
    m_statusLine->setVisible(!text.isEmpty());
}

// --- companion windows and links ----------------------------------------------------

void MainWindow::openReport() {
    if (!m_cycle->queryDone()) {
        UiSeams().message(this, kProgramTitle, Message("你尚未查询域名"), MessageIcon::Information);
        return;
    }
    (new ReportWindow(addressText(), slotTexts(), this))->show();
}

void MainWindow::openHistory() {
    auto* window = new HistoryWindow(m_dataDir, this);
    // Each failed delete says so again, in the one status line.
    connect(window, &HistoryWindow::deleteFailed, this, [this](const QString& message) {
        m_saveTrouble = message;
        showStatusLine();
    });
    window->show();
}

void MainWindow::openDomainList() {
    auto* window = new DomainListWindow(m_dataDir, this);
    connect(window, &DomainListWindow::saved, this, &MainWindow::ReloadAddressList);
    window->show();
}

void MainWindow::openWeight() {
    m_weightPanel->setGeometry(rect());
    if (!m_weightWindow) {
        m_weightWindow = new WeightWindow(m_endpoints, m_weightPanel);
        // A borderless child of the panel, whatever kind of window it was made as.
        m_weightWindow->setWindowFlags(Qt::Widget);
        m_weightWindow->setGeometry(0, 1, m_weightPanel->width(), m_weightPanel->height() - 1);
        connect(m_weightWindow, &WeightWindow::backRequested, m_weightPanel, &QWidget::hide);
    }
    m_weightPanel->raise();
    m_weightPanel->show();
    // It opens on the address box's domain.
    m_weightWindow->showWithDomain(addressText());
}

void MainWindow::openUrl(const QString& url) {
    if (!url.isEmpty()) UiSeams().openUrl(url);
}

}  // namespace orvex
