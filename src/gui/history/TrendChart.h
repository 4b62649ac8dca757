#pragma once
// The trend chart of the history window: under the table, for the domain the table
// shows, one line per engine over the days (indexed pages or backlinks, switched by two
// buttons) and the Alexa rank in a chart of its own on a reversed axis. The chart is
// painted by the routine that paints orvex-cli's picture (draw/history/TrendPicture.h),
// so a picture of the same size is the window's chart pixel for pixel. Resting the
// pointer on a point shows its date and text.
//
// The chart takes the trend its owner made of the table's rows off the window thread,
// never the table's texts: while a table fills the chart keeps what it showed, and it is
// rebuilt once, from the trend of the complete table, in an event-loop turn after the
// table's own repaint. The drawn chart is kept: resting the pointer on a point repaints
// only the ring around it, and a line is drawn through at most one point per pixel
// column, so ten years of days cost what a few hundred do.

#include <QString>
#include <QWidget>

#include "core/history/Trend.h"
#include "draw/history/TrendPicture.h"

class QButtonGroup;
class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;

namespace orvex {

class TrendCanvas;

class TrendChartView : public QWidget {
    Q_OBJECT
public:
    explicit TrendChartView(QWidget* parent = nullptr);

    // Shows trend (at once).
    void showTrend(Trend trend);
    // The table is being filled a piece at a time: the chart keeps what it shows, until
    // tableFilled.
    void holdForFill();
    // The fill is complete; trend is the trend of the table's texts as they now are.
    void tableFilled(Trend trend);

    void setKind(TrendKind kind);
    TrendKind kind() const { return m_kind; }

    // What is shown, after any pending rebuild has run.
    const Trend& trend();
    const TrendPanels& panels();
    QString noteText();       // the note on lines left out, empty when none
    QWidget* canvas() const;  // the painted chart area
    // The text of the point under the pointer (empty when there is none).
    QString hoverText() const;

private:
    friend class TrendCanvas;
    void flush();
    void rebuild();
    void fitToCanvas();

    TrendKind m_kind = TrendKind::Indexed;
    Trend m_trend;
    TrendPanels m_panels;
    QTimer* m_rebuildTimer = nullptr;
    bool m_stale = false;    // the panels are not yet those of m_trend
    bool m_holding = false;  // the table is being filled

    QPushButton* m_indexedButton = nullptr;
    QPushButton* m_backlinkButton = nullptr;
    QButtonGroup* m_kinds = nullptr;
    QLabel* m_note = nullptr;
    TrendCanvas* m_canvas = nullptr;
};

// Puts the trend chart under the history table of window, with a splitter between
// them: the table keeps its place and size, and the window grows by the chart's height
// (less on a screen too low for it).
TrendChartView* AttachTrendChart(QWidget* window, QTableWidget* table);

}  // namespace orvex
