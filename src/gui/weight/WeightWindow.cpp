#include "gui/weight/WeightWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>

#include "core/base/Mailbox.h"
#include "gui/kit/StateMark.h"
#include "gui/kit/UiSeams.h"
#include "gui/kit/UiWidgets.h"

namespace orvex {
namespace {

// The window's controls by what they are, with the objectName each carries.
namespace control {
constexpr char kWindow[] = "Form17";
constexpr char kBackdrop[] = "Image39";
constexpr char kWeightCaption[] = "Label8";
constexpr char kWeight[] = "Label2";
constexpr char kScheme[] = "Label7";
constexpr char kDomainBox[] = "Text1";
constexpr char kQueryButton[] = "Command3";
constexpr char kBackButton[] = "Command4";
constexpr char kCountLine[] = "Label3";
constexpr char kTrafficLine[] = "Label4";
constexpr char kSnapshotLine[] = "Label5";
constexpr char kIndexedLine[] = "Label6";
constexpr char kKeywordList[] = "ListView1";
constexpr char kKeywordCountBox[] = "Text3";
constexpr char kSetUpListButton[] = "Command1";
constexpr char kFillListButton[] = "Command2";
}  // namespace control

QString Name(const char* objectName) { return QString::fromLatin1(objectName); }

// The four lines under the domain, left to right.
struct SummaryLine {
    WeightLabel label;
    const char* objectName;
};
constexpr std::array<SummaryLine, 4> kSummaryLines = {{
    {WeightLabel::CountLine, control::kCountLine},
    {WeightLabel::TrafficLine, control::kTrafficLine},
    {WeightLabel::SnapshotLine, control::kSnapshotLine},
    {WeightLabel::IndexedLine, control::kIndexedLine},
}};

// The window's background picture, a pale band under the domain row.
class Backdrop : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        QLinearGradient band(0, 0, 0, 80);
        band.setColorAt(0, QColor(0xE8, 0xF0, 0xFB));
        band.setColorAt(1, Qt::white);
        p.fillRect(QRect(0, 0, width(), 80), band);
    }
};

// A tooltip text shown as it stands: blanks kept, never markup.
QString PlainToolTip(const QString& text) {
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}

void SetColumns(QTreeWidget* list, const QStringList& headers) {
    list->setColumnCount(kKeywordColumnCount);
    list->setHeaderLabels(headers);
    for (int c = 0; c < kKeywordColumnCount; ++c)
        list->header()->resizeSection(c, kKeywordColumnWidths[std::size_t(c)]);
}

}  // namespace

WeightWindow::WeightWindow(const Endpoints& endpoints, QWidget* parent)
    : QWidget(parent), m_endpoints(endpoints) {
    setObjectName(Name(control::kWindow));
    if (!parent) setWindowFlag(Qt::FramelessWindowHint);
    const WeightSummaryState initial = WeightSummaryState::Initial();

    auto* backdrop = new Backdrop(this);
    backdrop->setObjectName(Name(control::kBackdrop));
    backdrop->setToolTip(QStringLiteral("如果没有查询结果，请重新查询"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(backdrop);

    auto* weightCaption =
        MakeLabel(Name(control::kWeightCaption), QStringLiteral("百度权重："), backdrop);
    auto* weight = new StateLabel(initial[WeightLabel::Weight], backdrop);
    weight->setObjectName(Name(control::kWeight));
    QFont large = weight->font();
    large.setBold(true);
    large.setPointSize(22);
    weight->setFont(large);
    weight->setMinimumWidth(40);
    QPalette red = weight->palette();
    red.setColor(QPalette::WindowText, QColor(0xCC, 0x00, 0x00));
    weight->setPalette(red);
    m_summaryLabels[std::size_t(WeightLabel::Weight)] = weight;
    auto* scheme = MakeLabel(Name(control::kScheme), QStringLiteral("http://"), backdrop);
    // An example to start from: the host of Baidu web search.
    m_domainBox = new QLineEdit(m_endpoints.host(Endpoint::Baidu), backdrop);
    m_domainBox->setObjectName(Name(control::kDomainBox));
    m_domainBox->setMinimumWidth(220);
    m_queryButton = MakeButton(Name(control::kQueryButton), QStringLiteral("查 询"), backdrop);
    auto* back = MakeButton(Name(control::kBackButton), QStringLiteral("返回其他"), backdrop);
    connect(m_queryButton, &QPushButton::clicked, this, &WeightWindow::FillWeightSummary);
    // Enter in the domain box is the query button, while the button may be pressed.
    connect(m_domainBox, &QLineEdit::returnPressed, this, [this] {
        if (m_queryButton->isEnabled()) FillWeightSummary();
    });
    m_queryButton->setAutoDefault(true);
    back->setAutoDefault(true);
    // Esc and Ctrl+W close the weight window as they close every companion window.
    AddCloseKeys(this, [this] { Q_EMIT backRequested(); });
    connect(back, &QPushButton::clicked, this, &WeightWindow::backRequested);

    auto* top = new QHBoxLayout;
    top->addWidget(weightCaption);
    top->addWidget(weight);
    top->addSpacing(24);
    top->addWidget(scheme);
    top->addWidget(m_domainBox, 1);
    top->addWidget(m_queryButton);
    top->addWidget(back);

    auto* line = new QHBoxLayout;
    for (const SummaryLine& l : kSummaryLines) {
        auto* label = new StateLabel(initial[l.label], backdrop);
        label->setObjectName(Name(l.objectName));
        m_summaryLabels[std::size_t(l.label)] = label;
        line->addWidget(label);
        line->addSpacing(12);
    }
    line->addStretch(1);

    m_keywordList = new QTreeWidget(backdrop);
    m_keywordList->setObjectName(Name(control::kKeywordList));
    m_keywordList->setRootIsDecorated(false);
    m_keywordList->setItemsExpandable(false);
    m_keywordList->setUniformRowHeights(true);
    m_keywordList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_keywordList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_keywordList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_keywordList->setAllColumnsShowFocus(true);  // whole rows are selected, as in a report list
    m_keywordList->header()->setStretchLastSection(false);
    m_keywordList->header()->setSectionsMovable(false);
    m_keywordList->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_keywordList->setMouseTracking(true);
    m_keywordList->viewport()->setMouseTracking(true);
    m_keywordList->viewport()->installEventFilter(this);
    SetColumns(m_keywordList, KeywordHeadersAtLoad());

    auto* inner = new QVBoxLayout(backdrop);
    inner->setContentsMargins(8, 6, 8, 6);
    inner->addLayout(top);
    inner->addLayout(line);
    inner->addWidget(m_keywordList, 1);

    // Kept out of sight: the row count for the list and the two list actions.
    m_keywordCountBox = new QLineEdit(initial[WeightLabel::KeywordCount], backdrop);
    m_keywordCountBox->setObjectName(Name(control::kKeywordCountBox));
    m_keywordCountBox->hide();
    auto* setUp = MakeButton(Name(control::kSetUpListButton), QStringLiteral("查询"), backdrop);
    auto* fill = MakeButton(Name(control::kFillListButton), QStringLiteral("查询"), backdrop);
    setUp->hide();
    fill->hide();
    connect(setUp, &QPushButton::clicked, this, &WeightWindow::SetUpKeywordList);
    connect(fill, &QPushButton::clicked, this, &WeightWindow::FillKeywordList);
}

void WeightWindow::showWithDomain(const QString& domain) {
    if (!domain.isEmpty() && !m_running) m_domainBox->setText(domain);
    show();
    m_domainBox->setFocus(Qt::OtherFocusReason);
    m_domainBox->selectAll();
}

bool WeightWindow::focusNextPrevChild(bool next) {
    QList<QWidget*> chain;
    for (QWidget* w = nextInFocusChain(); w != this; w = w->nextInFocusChain()) {
        if (w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
            isAncestorOf(w))
            chain.append(w);
    }
    if (chain.isEmpty()) return false;
    const qsizetype at = chain.indexOf(focusWidget());
    const qsizetype n = chain.size();
    const qsizetype to = at < 0 ? (next ? 0 : n - 1) : (at + (next ? 1 : n - 1)) % n;
    chain[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void WeightWindow::FillWeightSummary() { start(WeightStep::FillWeightSummary); }
void WeightWindow::SetUpKeywordList() { start(WeightStep::SetUpKeywordList); }
void WeightWindow::FillKeywordList() { start(WeightStep::FillKeywordList); }

void WeightWindow::start(WeightStep step) {
    if (m_running) return;
    m_running = true;
    // A disabled button loses the focus to the next control ("返回其他", where Enter
    // would close the window); it gets it back when the query ends.
    const bool hadFocus = m_queryButton->hasFocus();
    m_queryButton->setEnabled(false);

    WeightSummaryState summary;
    for (std::size_t i = 0; i < kWeightLabelCount; ++i)
        summary[WeightLabel(i)] = summaryText(WeightLabel(i));

    // The query thread never touches the window: its calls go to the application
    // object and find the window there, on the window thread, where it may be gone.
    auto window = std::make_shared<QPointer<WeightWindow>>(this);
    auto post = [window](std::function<void(WeightWindow*)> fn) {
        PostTo(QCoreApplication::instance(), [window, fn = std::move(fn)] {
            if (WeightWindow* w = *window) fn(w);
        });
    };
    WeightSink sink;
    sink.summaryText = [post](WeightLabel l, const QString& v) {
        post([l, v](WeightWindow* w) { w->showSummary(l, v); });
    };
    sink.keywordListSetUp = [post](int rows) {
        post([rows](WeightWindow* w) { w->rebuildKeywordList(rows); });
    };
    sink.keywordCell = [post](int row, int column, const QString& v) {
        post([row, column, v](WeightWindow* w) { w->showCell(row, column, v); });
    };
    sink.pageRead = [post](WeightPage page, const SlotStatus& status) {
        post([page, status](WeightWindow* w) { w->showPageStatus(page, status); });
    };
    StartWeightQuery(step, m_domainBox->text(), summary, m_keywordList->topLevelItemCount(),
                     m_endpoints, std::move(sink), [post, hadFocus] {
                         post([hadFocus](WeightWindow* w) {
                             w->m_running = false;
                             w->m_queryButton->setEnabled(true);
                             if (hadFocus && w->isAncestorOf(QApplication::focusWidget()))
                                 w->m_queryButton->setFocus(Qt::OtherFocusReason);
                             Q_EMIT w->weightQueryFinished();
                         });
                     });
}

void WeightWindow::showSummary(WeightLabel label, const QString& text) {
    if (label == WeightLabel::KeywordCount)
        m_keywordCountBox->setText(text);
    else
        m_summaryLabels[std::size_t(label)]->setText(text);
}

QString WeightWindow::summaryText(WeightLabel label) const {
    if (label == WeightLabel::KeywordCount) return m_keywordCountBox->text();
    return m_summaryLabels[std::size_t(label)]->text();
}

void WeightWindow::rebuildKeywordList(int rows) {
    m_keywordList->clear();
    SetColumns(m_keywordList, KeywordHeadersAfterSetUp());
    QList<QTreeWidgetItem*> items;
    for (int i = 1; i <= rows; ++i) {
        const auto row = PlaceholderRow(i);
        items.append(new QTreeWidgetItem(QStringList(row.begin(), row.end())));
    }
    m_keywordList->addTopLevelItems(items);
}

void WeightWindow::showPageStatus(WeightPage page, const SlotStatus& status) {
    // What a page that could not be read left as it was looks as an overview slot does
    // in that case, and says why.
    if (page == WeightPage::KeywordList) {
        m_listReason = StateIsPlain(status) ? QString() : status.reason;
        const QColor mark = StateMarkColour(status);
        for (int i = 0; i < m_keywordList->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = m_keywordList->topLevelItem(i);
            for (int c = 0; c < kKeywordColumnCount; ++c)
                item->setForeground(c, mark.isValid() ? QBrush(mark) : QBrush());
        }
        return;
    }
    for (StateLabel* label : m_summaryLabels)
        if (label) label->setStatus(status);
}

void WeightWindow::showCell(int row, int column, const QString& text) {
    // A row the list does not have gets nothing.
    if (QTreeWidgetItem* item = m_keywordList->topLevelItem(row - 1))
        item->setText(column - 1, text);
}

int WeightWindow::rowAt(int y) const {
    for (int i = 0; i < m_keywordList->topLevelItemCount(); ++i) {
        const QRect r = m_keywordList->visualItemRect(m_keywordList->topLevelItem(i));
        if (r.isValid() && y >= r.top() && y <= r.bottom()) return i;
    }
    return -1;
}

void WeightWindow::pointerMoved(const QPoint& pos) {
    const int row = rowAt(pos.y());
    if (row < 0) {
        m_listTip.clear();
    } else {
        // The column strictly between its edges; on a border or right of the last
        // column the tooltip stays as it was.
        const QHeaderView* header = m_keywordList->header();
        for (int c = 0; c < kKeywordColumnCount; ++c) {
            const int left = header->sectionViewportPosition(c);
            const int right = left + header->sectionSize(c);
            if (left < pos.x() && right > pos.x()) {
                m_listTip =
                    KeywordToolTip(c + 1, row + 1, m_keywordList->topLevelItem(row)->text(c));
                if (!m_listReason.isEmpty()) m_listTip = m_listReason + u'\n' + m_listTip;
                break;
            }
        }
    }
    if (QToolTip::isVisible()) {
        if (m_listTip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(m_keywordList->viewport()->mapToGlobal(pos), PlainToolTip(m_listTip),
                               m_keywordList->viewport());
    }
}

void WeightWindow::doubleClicked(const QPoint& pos) {
    const int row = rowAt(pos.y());
    if (row < 0) return;
    // Every column of a row opens the same search; there must be one left of the pointer.
    const QHeaderView* header = m_keywordList->header();
    for (int c = kKeywordColumnCount - 1; c >= 0; --c) {
        if (header->sectionViewportPosition(c) < pos.x()) {
            UiSeams().openUrl(
                KeywordSearchUrl(m_endpoints, m_keywordList->topLevelItem(row)->text(1)));
            return;
        }
    }
}

bool WeightWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_keywordList->viewport()) {
        switch (event->type()) {
            case QEvent::MouseMove:
                pointerMoved(static_cast<QMouseEvent*>(event)->position().toPoint());
                break;
            case QEvent::MouseButtonDblClick:
                doubleClicked(static_cast<QMouseEvent*>(event)->position().toPoint());
                break;
            case QEvent::ToolTip: {
                // Cell texts come from a remote page: shown escaped, and an empty tooltip
                // shows nothing rather than the background's.
                auto* help = static_cast<QHelpEvent*>(event);
                if (m_listTip.isEmpty())
                    QToolTip::hideText();
                else
                    QToolTip::showText(help->globalPos(), PlainToolTip(m_listTip),
                                       m_keywordList->viewport());
                return true;
            }
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace orvex
