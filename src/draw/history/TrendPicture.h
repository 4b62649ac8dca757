#pragma once
// The trend chart of a domain's history as a picture: the engines' chart and the Alexa
// chart side by side, as the history window shows them, painted with QPainter onto a
// QImage (PNG) or an SVG generator. Qt Gui only: it needs a QGuiApplication for its
// fonts, on the offscreen platform when there is no display, and never a widget.
//
// The look (fonts, colours, line widths) is defined here once; the window's Qt Charts
// view takes the same values, and both draw the same core panels (core/history/Trend.h).

#include "core/history/Trend.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QSize>
#include <QString>

#include <cstdint>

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

// The two panels of a chart area of the given size: date ticks as many as fit each.
struct TrendPanels {
    TrendPanel engines;
    TrendPanel alexa;
    int points() const { return engines.points() + alexa.points(); }
};
TrendPanels MakeTrendPanels(const Trend& trend, TrendKind kind, QSizeF size);
// Where each panel goes in a chart area.
QRectF EnginePanelRect(const QRectF& area);
QRectF AlexaPanelRect(const QRectF& area);

// Paints one panel into area: title, legend, axes with their ticks, the lines.
void PaintTrendPanel(QPainter& painter, const QRectF& area, const TrendPanel& panel);
// Paints both panels into area.
void PaintTrendPanels(QPainter& painter, const QRectF& area, const TrendPanels& panels);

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
    int points = 0;    // the points drawn
    QString error;     // why nothing was written
};
// Draws the chart of trend and writes it to path (PNG or SVG by its suffix), atomically:
// a failed write leaves an older file at path as it was.
PictureResult WriteTrendPicture(const QString& path, const Trend& trend, TrendKind kind, QSize size);

}  // namespace orvex
