#pragma once
// The trend chart of the history window: under the table, for the domain the table
// shows, one line per engine over the days (indexed pages or backlinks, switched by two
// buttons) and the Alexa rank in a chart of its own on a reversed axis. Qt Charts draws
// the panels of core/history/Trend.h with the look of draw/history/TrendPicture.h, so
// orvex-cli's picture of the same domain shows the same lines, ticks and colours.
//
// The chart follows the table: whenever the table's texts change, it is rebuilt from
// them once the change is complete (one queued rebuild per burst of changes), on the
// window thread; a few hundred days take well under a millisecond to read.

#include "core/history/Export.h"
#include "core/history/Trend.h"
#include "draw/history/TrendPicture.h"

#include <QPointF>
#include <QWidget>

#include <vector>

class QButtonGroup;
class QChart;
class QChartView;
class QLabel;
class QPushButton;
class QTableWidget;

namespace orvex {

class TrendChartView : public QWidget {
    Q_OBJECT
public:
    explicit TrendChartView(QWidget* parent = nullptr);

    // Shows the trend of a history grid (title row and row-number column included).
    void showGrid(const TextGrid& grid);
    // Follows table: rebuilds from its texts after every change.
    void follow(QTableWidget* table);

    void setKind(TrendKind kind);
    TrendKind kind() const { return m_kind; }

    // What is shown, after any pending rebuild has run.
    const Trend& trend();
    const TrendPanels& panels();
    QChart* engineChart();
    QChart* alexaChart();
    QString noteText();   // the note on lines left out, empty when none

    // The text of the point of run nearest to the day at.x(): its date, the value's
    // name and its text as the table shows it.
    static QString PointText(const TrendLine& line, const std::vector<TrendPoint>& run, QPointF at);
    // The text the pointer last brought up over a point (empty after it left).
    QString hoverText() const { return m_hoverText; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void scheduleRebuild();
    void flush();
    void rebuild();
    void fillChart(QChart* chart, const TrendPanel& panel, bool engines);
    void hover(bool engines, std::size_t line, std::size_t run, QPointF at, bool entered);
    QSizeF chartArea() const;

    TrendKind m_kind = TrendKind::Indexed;
    TextGrid m_grid;
    Trend m_trend;
    TrendPanels m_panels;
    QTableWidget* m_table = nullptr;
    bool m_pending = false;
    bool m_dirty = true;
    QString m_hoverText;

    QPushButton* m_indexedButton = nullptr;
    QPushButton* m_backlinkButton = nullptr;
    QButtonGroup* m_kinds = nullptr;
    QLabel* m_note = nullptr;
    QChartView* m_engineView = nullptr;
    QChartView* m_alexaView = nullptr;
};

// Puts the trend chart under the history table of window, with a splitter between
// them: the table keeps its place and size, the window grows by the chart's height
// (less on a screen too low for it), and the chart follows the table's texts.
TrendChartView* AttachTrendChart(QWidget* window, QTableWidget* table);

}  // namespace orvex
