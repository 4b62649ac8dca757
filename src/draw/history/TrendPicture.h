#pragma once
// The trend chart of a domain's history as a picture: the engines' chart and the Alexa
// chart side by side, painted with QPainter. The history window paints it into a widget
// and orvex-cli onto a QImage (PNG) or an SVG generator: one routine, so the file shows
// what the window shows. Qt Gui only: it needs a QGuiApplication for its fonts (on the
// offscreen platform when there is no display) and never a widget.
//
// What is drawn comes from the core panels (core/history/Trend.h); how it looks (fonts,
// colours, line widths, where each part goes) is defined here once.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QSize>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/history/Trend.h"

namespace orvex {

namespace trendlook {
inline const QColor kBackground(0xFF, 0xFF, 0xFF);
inline const QColor kPlotFrame(0xC8, 0xD0, 0xDA);
inline const QColor kGridLine(0xE6, 0xEA, 0xF0);
inline const QColor kText(0x22, 0x2B, 0x38);
inline const QColor kMuted(0x5B, 0x67, 0x78);
inline constexpr int kTitlePixels = 14;
inline constexpr int kLabelPixels = 12;
inline constexpr double kLineWidth = 2.0;
inline constexpr double kMarkerSize = 6.0;
}  // namespace trendlook

// A CJK sans face at the given pixel size (Noto Sans CJK SC, WenQuanYi Zen Hei).
QFont TrendFont(int pixelSize, bool bold = false);
inline QColor TrendColour(std::uint32_t rgb) { return QColor::fromRgb(QRgb(0xFF000000u | rgb)); }

// The two panels of a chart area of the given size, with as many date ticks as fit.
struct TrendPanels {
    TrendPanel engines;
    TrendPanel alexa;
    int points() const { return engines.points() + alexa.points(); }
};
TrendPanels MakeTrendPanels(const Trend& trend, TrendKind kind, QSizeF size);
// Where each panel goes in a chart area.
QRectF EnginePanelRect(const QRectF& area);
QRectF AlexaPanelRect(const QRectF& area);

// Where the parts of one panel go inside its area.
struct TrendLayout {
    struct LegendEntry {
        QRectF swatch;
        QRectF label;
    };
    QRectF area;
    QRectF title;
    std::vector<LegendEntry> legend;  // one per line of the panel; none for a single line
    double labelWidth = 0;            // the widest value label
    QRectF plot;                      // empty when the area is too small for one
    // Where a day and a value of the panel are drawn.
    QPointF position(const TrendPanel& panel, double day, double value) const;
};
TrendLayout LayOutTrendPanel(const QRectF& area, const TrendPanel& panel);

// Paints one panel into its area: title, legend, axes with their ticks, the lines.
void PaintTrendPanel(QPainter& painter, const TrendLayout& layout, const TrendPanel& panel);
// Paints both panels into area.
void PaintTrendPanels(QPainter& painter, const QRectF& area, const TrendPanels& panels);

// The point drawn nearest to pos, no farther than radius pixels.
struct TrendHit {
    const TrendLine* line = nullptr;
    const TrendPoint* point = nullptr;
    QPointF at;  // where it is drawn
};
std::optional<TrendHit> HitTrendPoint(const TrendLayout& layout, const TrendPanel& panel,
                                      QPointF pos, double radius = 8);
// A ring around a point, as the window marks the one under the pointer.
void PaintTrendHighlight(QPainter& painter, const TrendHit& hit);

QImage TrendImage(const TrendPanels& panels, QSize size);

enum class PictureFormat { Unknown, Png, Svg };
// By the file name's suffix, in any case: ".png" or ".svg".
PictureFormat PictureFormatOf(const QString& path);

// The picture's smallest and largest side in pixels.
inline constexpr int kPictureMinSide = 200;
inline constexpr int kPictureMaxSide = 8000;
// The size orvex-cli draws when none is asked for.
inline constexpr QSize kDefaultPictureSize(1000, 420);

struct PictureResult {
    bool written = false;
    int points = 0;  // the points drawn
    QString error;   // why nothing was written
};
// Draws the chart of trend and writes it to path (PNG or SVG by its suffix), atomically:
// a failed write leaves an older file at path as it was.
PictureResult WriteTrendPicture(const QString& path, const Trend& trend, TrendKind kind,
                                QSize size);

}  // namespace orvex
