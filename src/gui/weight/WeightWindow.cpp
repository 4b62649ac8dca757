#include "gui/weight/WeightWindow.h"

#include "gui/kit/UiWidgets.h"

#include "gui/kit/UiSeams.h"
#include "core/base/Mailbox.h"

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

namespace orvex {
namespace {

// Image39: the window's background picture, a pale band under the domain row.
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
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

void SetColumns(QTreeWidget* list, const QStringList& headers) {
    list->setColumnCount(kKeywordColumnCount);
    list->setHeaderLabels(headers);
    for (int c = 0; c < kKeywordColumnCount; ++c) list->header()->resizeSection(c, kKeywordColumnWidths[std::size_t(c)]);
}

}  // namespace

WeightWindow::WeightWindow(const Endpoints& endpoints, QWidget* parent)
    : QWidget(parent), m_endpoints(endpoints) {
    setObjectName(QStringLiteral("Form17"));
    if (!parent) setWindowFlag(Qt::FramelessWindowHint);

    auto* backdrop = new Backdrop(this);
    backdrop->setObjectName(QStringLiteral("Image39"));
    backdrop->setToolTip(QStringLiteral("如果没有查询结果，请重新查询"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(backdrop);

    auto* weightCaption = MakeLabel(QStringLiteral("Label8"), QStringLiteral("百度权重："), backdrop);
    QLabel* weight = MakeLabel(QStringLiteral("Label2"), QStringLiteral("0"), backdrop);
    QFont large = weight->font();
    large.setBold(true);
    large.setPointSize(22);
    weight->setFont(large);
    weight->setMinimumWidth(40);
    QPalette red = weight->palette();
    red.setColor(QPalette::WindowText, QColor(0xCC, 0x00, 0x00));
    weight->setPalette(red);
    auto* scheme = MakeLabel(QStringLiteral("Label7"), QStringLiteral("http://"), backdrop);
    m_text1 = new QLineEdit(m_endpoints.host(Endpoint::Baidu), backdrop);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setMinimumWidth(220);
    m_command3 = MakeButton(QStringLiteral("Command3"), QStringLiteral("查 询"), backdrop);
    auto* back = MakeButton(QStringLiteral("Command4"), QStringLiteral("返回其他"), backdrop);
    connect(m_command3, &QPushButton::clicked, this, &WeightWindow::FillWeightSummary);
    connect(back, &QPushButton::clicked, this, &WeightWindow::backRequested);

    auto* top = new QHBoxLayout;
    top->addWidget(weightCaption);
    top->addWidget(weight);
    top->addSpacing(24);
    top->addWidget(scheme);
    top->addWidget(m_text1, 1);
    top->addWidget(m_command3);
    top->addWidget(back);

    auto* line = new QHBoxLayout;
    m_summary[int(WeightControl::Label2)] = weight;
    for (WeightControl c : {WeightControl::Label3, WeightControl::Label4, WeightControl::Label5, WeightControl::Label6}) {
        QLabel* label = MakeLabel(WeightControlName(c), QString(), backdrop);
        m_summary[int(c)] = label;
        line->addWidget(label);
        line->addSpacing(12);
    }
    line->addStretch(1);

    m_list = new QTreeWidget(backdrop);
    m_list->setObjectName(QStringLiteral("ListView1"));
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setUniformRowHeights(true);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setAllColumnsShowFocus(true);   // whole rows are selected, as in a report list
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionsMovable(false);
    m_list->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_list->setMouseTracking(true);
    m_list->viewport()->setMouseTracking(true);
    m_list->viewport()->installEventFilter(this);
    SetColumns(m_list, KeywordHeadersAtLoad());

    auto* inner = new QVBoxLayout(backdrop);
    inner->setContentsMargins(8, 6, 8, 6);
    inner->addLayout(top);
    inner->addLayout(line);
    inner->addWidget(m_list, 1);

    // Kept out of sight: the row count for the list and the two list actions.
    m_text3 = new QLineEdit(QStringLiteral("10"), backdrop);
    m_text3->setObjectName(QStringLiteral("Text3"));
    m_text3->hide();
    auto* setUp = MakeButton(QStringLiteral("Command1"), QStringLiteral("查询"), backdrop);
    auto* fill = MakeButton(QStringLiteral("Command2"), QStringLiteral("查询"), backdrop);
    setUp->hide();
    fill->hide();
    connect(setUp, &QPushButton::clicked, this, &WeightWindow::SetUpKeywordList);
    connect(fill, &QPushButton::clicked, this, &WeightWindow::FillKeywordList);
}

void WeightWindow::FillWeightSummary() { start(WeightStep::FillWeightSummary); }
void WeightWindow::SetUpKeywordList() { start(WeightStep::SetUpKeywordList); }
void WeightWindow::FillKeywordList() { start(WeightStep::FillKeywordList); }

void WeightWindow::start(WeightStep step) {
    if (m_running) return;
    m_running = true;
    m_command3->setEnabled(false);

    WeightSummaryState summary;
    for (int i = 0; i < 5; ++i) summary[WeightControl(i)] = m_summary[i]->text();
    summary[WeightControl::Text3] = m_text3->text();

    // The query thread never touches the window: its calls go to the application
    // object and find the window there, on the window thread, where it may be gone.
    auto window = std::make_shared<QPointer<WeightWindow>>(this);
    auto post = [window](std::function<void(WeightWindow*)> fn) {
        PostTo(QCoreApplication::instance(), [window, fn = std::move(fn)] {
            if (WeightWindow* w = *window) fn(w);
        });
    };
    WeightSink sink;
    sink.summaryText = [post](WeightControl c, const QString& v) {
        post([c, v](WeightWindow* w) { w->showSummary(c, v); });
    };
    sink.keywordListSetUp = [post](int rows) { post([rows](WeightWindow* w) { w->rebuildKeywordList(rows); }); };
    sink.keywordCell = [post](int row, int column, const QString& v) {
        post([row, column, v](WeightWindow* w) { w->showCell(row, column, v); });
    };
    StartWeightQuery(step, m_text1->text(), summary, m_list->topLevelItemCount(), m_endpoints, std::move(sink),
                     [post] {
                         post([](WeightWindow* w) {
                             w->m_running = false;
                             w->m_command3->setEnabled(true);
                             Q_EMIT w->weightQueryFinished();
                         });
                     });
}

void WeightWindow::showSummary(WeightControl control, const QString& text) {
    if (control == WeightControl::Text3)
        m_text3->setText(text);
    else
        m_summary[int(control)]->setText(text);
}

void WeightWindow::rebuildKeywordList(int rows) {
    m_list->clear();
    SetColumns(m_list, KeywordHeadersAfterSetUp());
    QList<QTreeWidgetItem*> items;
    for (int i = 1; i <= rows; ++i) {
        const auto row = PlaceholderRow(i);
        items.append(new QTreeWidgetItem(QStringList(row.begin(), row.end())));
    }
    m_list->addTopLevelItems(items);
}

void WeightWindow::showCell(int row, int column, const QString& text) {
    // A row the list does not have gets nothing.
    if (QTreeWidgetItem* item = m_list->topLevelItem(row - 1)) item->setText(column - 1, text);
}

int WeightWindow::rowAt(int y) const {
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QRect r = m_list->visualItemRect(m_list->topLevelItem(i));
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
        const QHeaderView* header = m_list->header();
        for (int c = 0; c < kKeywordColumnCount; ++c) {
            const int left = header->sectionViewportPosition(c);
            const int right = left + header->sectionSize(c);
            if (left < pos.x() && right > pos.x()) {
                m_listTip = KeywordToolTip(c + 1, row + 1, m_list->topLevelItem(row)->text(c));
                break;
            }
        }
    }
    if (QToolTip::isVisible()) {
        if (m_listTip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(m_list->viewport()->mapToGlobal(pos), PlainToolTip(m_listTip), m_list->viewport());
    }
}

void WeightWindow::doubleClicked(const QPoint& pos) {
    const int row = rowAt(pos.y());
    if (row < 0) return;
    // Every column of a row opens the same search; there must be one left of the pointer.
    const QHeaderView* header = m_list->header();
    for (int c = kKeywordColumnCount - 1; c >= 0; --c) {
        if (header->sectionViewportPosition(c) < pos.x()) {
            UiSeams().openUrl(KeywordSearchUrl(m_endpoints, m_list->topLevelItem(row)->text(1)));
            return;
        }
    }
}

bool WeightWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list->viewport()) {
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
                QToolTip::showText(help->globalPos(), PlainToolTip(m_listTip), m_list->viewport());
            return true;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace orvex
