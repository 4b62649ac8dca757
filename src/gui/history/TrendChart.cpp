#include "gui/history/TrendChart.h"

#include <QButtonGroup>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

namespace orvex {

namespace {

using namespace trendlook;

constexpr int kChartHeight = 310;
constexpr int kSmallestChartHeight = 220;

}  // namespace

// The painted part: both panels as the picture has them, and the ring around the point
// under the pointer.
class TrendCanvas : public QWidget {
public:
    explicit TrendCanvas(TrendChartView* owner) : QWidget(owner), m_owner(owner) {
        setMouseTracking(true);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMinimumSize(2 * kPictureMinSide, 120);
    }

    QString hoverText() const { return m_hoverText; }
    void forgetHover() {
        m_hit.reset();
        m_hoverText.clear();
    }
    // The panels changed: the kept drawing is made again at the next paint.
    void panelsChanged() {
        m_drawn = QPixmap();
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        const qreal ratio = devicePixelRatioF();
        if (m_drawn.isNull() || m_drawn.size() != size() * ratio) {
            m_drawn = QPixmap(size() * ratio);
            m_drawn.setDevicePixelRatio(ratio);
            m_drawn.fill(kBackground);
            QPainter chart(&m_drawn);
            PaintTrendPanels(chart, QRectF(rect()), m_owner->m_panels);
        }
        QPainter painter(this);
        painter.drawPixmap(
            event->rect(), m_drawn,
            QRectF(QPointF(event->rect().topLeft()) * ratio, QSizeF(event->rect().size()) * ratio));
        if (m_hit) PaintTrendHighlight(painter, *m_hit);
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        m_owner->fitToCanvas();
        m_drawn = QPixmap();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        point(event->position(), event->globalPosition().toPoint());
        QWidget::mouseMoveEvent(event);
    }
    void leaveEvent(QEvent* event) override {
        if (m_hit) update(ringRect(*m_hit));
        forgetHover();
        QToolTip::hideText();
        QWidget::leaveEvent(event);
    }

private:
    // The point nearest the pointer in the panel under it, if one is close.
    void point(QPointF pos, QPoint global) {
        const TrendPanels& panels = m_owner->m_panels;
        const QRectF area(rect());
        const bool engines = EnginePanelRect(area).contains(pos);
        const TrendPanel& panel = engines ? panels.engines : panels.alexa;
        const TrendLayout layout =
            LayOutTrendPanel(engines ? EnginePanelRect(area) : AlexaPanelRect(area), panel);
        const std::optional<TrendHit> hit = HitTrendPoint(layout, panel, pos);
        const bool changed =
            hit.has_value() != m_hit.has_value() || (hit && hit->point != m_hit->point);
        if (!changed) return;
        // Only the rings repaint: the one that goes and the one that comes.
        if (m_hit) update(ringRect(*m_hit));
        m_hit = hit;
        if (hit) update(ringRect(*hit));
        if (!hit) {
            m_hoverText.clear();
            QToolTip::hideText();
            return;
        }
        m_hoverText = TrendPointText(*hit->line, *hit->point);
        // The value came from a page: escaped, its blanks kept.
        QToolTip::showText(
            global,
            QStringLiteral("<p style='white-space:pre'>") +
                m_hoverText.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")) +
                QStringLiteral("</p>"),
            this);
    }

    // The area the ring around a point covers, its pen included.
    static QRect ringRect(const TrendHit& hit) {
        const qreal r = kMarkerSize + 3;
        return QRectF(hit.at - QPointF(r, r), QSizeF(2 * r, 2 * r)).toAlignedRect();
    }

    TrendChartView* m_owner;
    std::optional<TrendHit> m_hit;
    QString m_hoverText;
    QPixmap m_drawn;  // the panels as drawn; made again when they or the size change
};

TrendChartView::TrendChartView(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kBackground);
    setPalette(pal);

    m_indexedButton = new QPushButton(EngineChartTitle(TrendKind::Indexed), this);
    m_backlinkButton = new QPushButton(EngineChartTitle(TrendKind::Backlinks), this);
    m_kinds = new QButtonGroup(this);
    for (QPushButton* b : {m_indexedButton, m_backlinkButton}) {
        b->setCheckable(true);
        b->setAutoDefault(false);
        b->setFixedHeight(24);
        b->setMinimumWidth(72);
        b->setCursor(Qt::PointingHandCursor);
        // The chosen one in the accent blue of the main window's query button.
        b->setStyleSheet(QStringLiteral(
            "QPushButton { background: white; color: #222b38; border: 1px solid #c8d0da; "
            "border-radius: 3px;"
            " padding: 0 10px; }"
            "QPushButton:hover { border-color: #1f6fd1; }"
            "QPushButton:checked { background: #1f6fd1; color: white; border-color: #1f6fd1; }"
            // The sheet hides the style's focus frame: a ring of its own for the keyboard.
            "QPushButton:focus { border: 2px solid #0a2b66; padding: 0 9px; outline: none; }"));
        m_kinds->addButton(b);
    }
    m_indexedButton->setChecked(true);
    connect(m_indexedButton, &QPushButton::clicked, this, [this] { setKind(TrendKind::Indexed); });
    connect(m_backlinkButton, &QPushButton::clicked, this,
            [this] { setKind(TrendKind::Backlinks); });

    m_note = new QLabel(this);
    m_note->setTextFormat(Qt::PlainText);
    QPalette notePalette = m_note->palette();
    notePalette.setColor(QPalette::WindowText, kMuted);
    m_note->setPalette(notePalette);

    m_canvas = new TrendCanvas(this);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(6, 4, 6, 0);
    buttons->setSpacing(6);
    buttons->addWidget(m_indexedButton);
    buttons->addWidget(m_backlinkButton);
    buttons->addSpacing(12);
    buttons->addWidget(m_note, 1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addLayout(buttons);
    column->addWidget(m_canvas, 1);

    // A zero timer of its own times out once the events already queued are handled, the
    // table's repaint among them: the table's change and its repaint come first, the
    // chart's rebuild and its repaint after, in turns of their own, and the window gets
    // to its other events in between. (A zero single shot would be a posted call, run
    // before the table's repaint, which then paints the table and the chart at once.)
    m_rebuildTimer = new QTimer(this);
    m_rebuildTimer->setSingleShot(true);
    m_rebuildTimer->setInterval(0);
    connect(m_rebuildTimer, &QTimer::timeout, this, &TrendChartView::flush);
    rebuild();
}

QWidget* TrendChartView::canvas() const { return m_canvas; }
QString TrendChartView::hoverText() const { return m_canvas->hoverText(); }

void TrendChartView::showTrend(Trend trend) {
    m_rebuildTimer->stop();
    m_trend = std::move(trend);
    rebuild();
}

void TrendChartView::setKind(TrendKind kind) {
    (kind == TrendKind::Indexed ? m_indexedButton : m_backlinkButton)->setChecked(true);
    if (kind == m_kind) return;
    m_kind = kind;
    flush();
    rebuild();
}

const Trend& TrendChartView::trend() {
    flush();
    return m_trend;
}

const TrendPanels& TrendChartView::panels() {
    flush();
    return m_panels;
}

QString TrendChartView::noteText() {
    flush();
    return m_note->text();
}

void TrendChartView::holdForFill() { m_holding = true; }

void TrendChartView::tableFilled(Trend trend) {
    m_holding = false;
    m_trend = std::move(trend);
    m_stale = true;
    m_rebuildTimer->start();
}

// Runs the rebuild a complete table asked for, now rather than later.
void TrendChartView::flush() {
    m_rebuildTimer->stop();
    if (m_stale) rebuild();
}

void TrendChartView::rebuild() {
    m_stale = false;
    m_panels = MakeTrendPanels(m_trend, m_kind, QSizeF(m_canvas->size()));
    m_canvas->forgetHover();  // its point belongs to the panels just replaced
    m_canvas->panelsChanged();
    m_note->setText(m_trend.leftOut > 0
                        ? QStringLiteral("有 %1 行的日期无法识别，未画入图表").arg(m_trend.leftOut)
                        : QString());
}

// The ticks follow the canvas's width: the panels are made again for the new size.
void TrendChartView::fitToCanvas() {
    m_panels = MakeTrendPanels(m_trend, m_kind, QSizeF(m_canvas->size()));
    m_canvas->forgetHover();
}

TrendChartView* AttachTrendChart(QWidget* window, QTableWidget* table) {
    const QRect place = table->geometry();
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    int chartHeight = kChartHeight;
    if (screen) {
        // Room for the title bar; never less than a readable chart.
        const int room = screen->availableGeometry().height() - 40 - window->height();
        chartHeight = std::clamp(room, kSmallestChartHeight, kChartHeight);
    }
    auto* splitter = new QSplitter(Qt::Vertical, window);
    auto* chart = new TrendChartView;
    splitter->addWidget(table);
    splitter->addWidget(chart);
    splitter->setCollapsible(0, false);
    splitter->setHandleWidth(6);
    const int height = place.height() + splitter->handleWidth() + chartHeight;
    splitter->setGeometry(place.x(), place.y(), place.width(), height);
    splitter->setSizes({place.height(), chartHeight});
    window->setFixedSize(window->width(), window->height() + splitter->handleWidth() + chartHeight);
    return chart;
}

}  // namespace orvex
