#include "gui/history/TrendChart.h"

#include "gui/history/HistoryWindow.h"

#include <QAbstractItemModel>
#include <QButtonGroup>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orvex {
namespace {

using namespace trendlook;

constexpr int kChartHeight = 310;
constexpr int kSmallestChartHeight = 220;

// A value axis whose ticks are exactly the panel's: a category axis with its labels on
// the tick values, so Qt puts no tick of its own choosing.
QCategoryAxis* makeAxis(const TrendAxis& plan) {
    auto* axis = new QCategoryAxis;
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    // The first category must end above the start value, and the first tick may lie
    // on the axis minimum.
    const double span = plan.max - plan.min;
    axis->setStartValue(plan.min - std::max(span, 1.0) * 1e-9);
    for (const TrendTick& t : plan.ticks) axis->append(t.label, t.value);
    axis->setRange(plan.min, plan.max);
    axis->setReverse(plan.reversed);
    axis->setLabelsFont(TrendFont(kLabelPixels));
    axis->setLabelsColor(kMuted);
    axis->setGridLineColor(kGridLine);
    axis->setLinePenColor(kPlotFrame);
    axis->setTruncateLabels(false);
    return axis;
}

QChartView* makeView(QWidget* parent) {
    auto* chart = new QChart;
    chart->setBackgroundBrush(kBackground);
    chart->setBackgroundRoundness(0);
    chart->setDropShadowEnabled(false);
    chart->setMargins(QMargins(4, 2, 8, 2));
    chart->setTitleFont(TrendFont(kTitlePixels, true));
    chart->setTitleBrush(kText);
    chart->setAnimationOptions(QChart::NoAnimation);
    QLegend* legend = chart->legend();
    legend->setAlignment(Qt::AlignTop);
    legend->setFont(TrendFont(kLabelPixels));
    legend->setLabelColor(kText);
    legend->setMarkerShape(QLegend::MarkerShapeRectangle);
    auto* view = new QChartView(chart, parent);
    view->setRenderHint(QPainter::Antialiasing);
    view->setFrameShape(QFrame::NoFrame);
    view->setBackgroundBrush(kBackground);
    return view;
}

}  // namespace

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
        m_kinds->addButton(b);
    }
    m_indexedButton->setChecked(true);
    connect(m_indexedButton, &QPushButton::clicked, this, [this] { setKind(TrendKind::Indexed); });
    connect(m_backlinkButton, &QPushButton::clicked, this, [this] { setKind(TrendKind::Backlinks); });

    m_note = new QLabel(this);
    m_note->setTextFormat(Qt::PlainText);
    QPalette notePalette = m_note->palette();
    notePalette.setColor(QPalette::WindowText, kMuted);
    m_note->setPalette(notePalette);

    m_engineView = makeView(this);
    m_alexaView = makeView(this);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(6, 4, 6, 0);
    buttons->setSpacing(6);
    buttons->addWidget(m_indexedButton);
    buttons->addWidget(m_backlinkButton);
    buttons->addSpacing(12);
    buttons->addWidget(m_note, 1);
    auto* charts = new QHBoxLayout;
    charts->setContentsMargins(0, 0, 0, 0);
    charts->setSpacing(0);
    charts->addWidget(m_engineView, int(std::lround(kEngineChartShare * 100)));
    charts->addWidget(m_alexaView, int(std::lround((1 - kEngineChartShare) * 100)));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addLayout(buttons);
    column->addLayout(charts, 1);

    scheduleRebuild();
}

void TrendChartView::showGrid(const TextGrid& grid) {
    m_grid = grid;
    m_trend = ReadTrend(GridRows(m_grid));
    m_dirty = true;
    rebuild();
}

void TrendChartView::follow(QTableWidget* table) {
    m_table = table;
    QAbstractItemModel* model = table->model();
    connect(model, &QAbstractItemModel::dataChanged, this, &TrendChartView::scheduleRebuild);
    connect(model, &QAbstractItemModel::rowsInserted, this, &TrendChartView::scheduleRebuild);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &TrendChartView::scheduleRebuild);
    connect(model, &QAbstractItemModel::modelReset, this, &TrendChartView::scheduleRebuild);
    scheduleRebuild();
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

QChart* TrendChartView::engineChart() {
    flush();
    return m_engineView->chart();
}

QChart* TrendChartView::alexaChart() {
    flush();
    return m_alexaView->chart();
}

QString TrendChartView::noteText() {
    flush();
    return m_note->text();
}

void TrendChartView::scheduleRebuild() {
    m_dirty = true;
    if (m_pending) return;
    m_pending = true;
    QMetaObject::invokeMethod(this, [this] { flush(); }, Qt::QueuedConnection);
}

// Runs the rebuild a change asked for, now rather than later.
void TrendChartView::flush() {
    m_pending = false;
    if (!m_dirty) return;
    if (m_table) {
        m_grid = GridTexts(m_table);
        m_trend = ReadTrend(GridRows(m_grid));
    }
    rebuild();
}

QSizeF TrendChartView::chartArea() const {
    const int w = m_engineView->width() + m_alexaView->width();
    return QSizeF(std::max(w, 2 * kPictureMinSide), std::max(m_engineView->height(), kPictureMinSide));
}

void TrendChartView::rebuild() {
    m_dirty = false;
    m_panels = MakeTrendPanels(m_trend, m_kind, chartArea());
    fillChart(m_engineView->chart(), m_panels.engines, true);
    fillChart(m_alexaView->chart(), m_panels.alexa, false);
    m_note->setText(m_trend.leftOut > 0
                        ? QStringLiteral("有 %1 行的日期无法识别，未画入图表").arg(m_trend.leftOut)
                        : QString());
}

void TrendChartView::fillChart(QChart* chart, const TrendPanel& panel, bool engines) {
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
    chart->setTitle(panel.title);
    QCategoryAxis* days = makeAxis(panel.days);
    QCategoryAxis* values = makeAxis(panel.values);
    chart->addAxis(days, Qt::AlignBottom);
    chart->addAxis(values, Qt::AlignLeft);

    for (std::size_t l = 0; l < panel.lines.size(); ++l) {
        const TrendLine& line = panel.lines[l];
        QPen pen(TrendColour(line.rgb), kLineWidth);
        pen.setJoinStyle(Qt::RoundJoin);
        pen.setCapStyle(Qt::RoundCap);
        // One series per unbroken run, so a gap stays a gap; the legend names the
        // engine once (an engine without any number keeps its entry).
        const std::size_t runs = std::max<std::size_t>(1, line.runs.size());
        for (std::size_t r = 0; r < runs; ++r) {
            auto* series = new QLineSeries;
            series->setName(line.name);
            series->setPen(pen);
            series->setColor(TrendColour(line.rgb));
            if (r < line.runs.size()) {
                const auto& run = line.runs[r];
                QList<QPointF> points;
                points.reserve(qsizetype(run.size()));
                for (const TrendPoint& p : run) points.append(QPointF(p.x, p.y));
                series->replace(points);
                connect(series, &QLineSeries::hovered, this,
                        [this, engines, l, r](const QPointF& at, bool entered) { hover(engines, l, r, at, entered); });
            }
            chart->addSeries(series);
            series->attachAxis(days);
            series->attachAxis(values);
            // After addSeries, which gives the series the theme's markers.
            series->setPointsVisible(r < line.runs.size() && (panel.marksPoints || line.runs[r].size() == 1));
            // Qt Charts paints a point marker with twice this size across.
            series->setMarkerSize(kMarkerSize / 2);
            if (r > 0) {
                for (QLegendMarker* marker : chart->legend()->markers(series)) marker->setVisible(false);
            }
        }
    }
}

QString TrendChartView::PointText(const TrendLine& line, const std::vector<TrendPoint>& run, QPointF at) {
    if (run.empty()) return {};
    const auto nearest = std::min_element(run.begin(), run.end(), [at](const TrendPoint& a, const TrendPoint& b) {
        return std::abs(a.x - at.x()) < std::abs(b.x - at.x());
    });
    return nearest->date + QLatin1Char('\n') + line.valueName + QStringLiteral("：") + nearest->text;
}

void TrendChartView::hover(bool engines, std::size_t line, std::size_t run, QPointF at, bool entered) {
    const TrendPanel& panel = engines ? m_panels.engines : m_panels.alexa;
    QChartView* view = engines ? m_engineView : m_alexaView;
    if (!entered || line >= panel.lines.size() || run >= panel.lines[line].runs.size()) {
        m_hoverText.clear();
        QToolTip::hideText();
        return;
    }
    m_hoverText = PointText(panel.lines[line], panel.lines[line].runs[run], at);
    // The value came from a page: escaped, and its blanks kept.
    QToolTip::showText(QCursor::pos(),
                       QStringLiteral("<p style='white-space:pre'>") +
                           m_hoverText.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")) +
                           QStringLiteral("</p>"),
                       view);
}

void TrendChartView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The number of date ticks follows the width.
    const TrendPanels fitted = MakeTrendPanels(m_trend, m_kind, chartArea());
    if (fitted.engines.days.ticks.size() != m_panels.engines.days.ticks.size() ||
        fitted.alexa.days.ticks.size() != m_panels.alexa.days.ticks.size())
        scheduleRebuild();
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
    chart->follow(table);
    return chart;
}

}  // namespace orvex
