#include "draw/history/TrendPicture.h"

#include <QFontMetricsF>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <limits>

namespace orvex {
namespace {

using namespace trendlook;

constexpr double kPad = 8;
constexpr double kLegendSwatch = 10;
constexpr double kLegendGap = 14;

// A one-pixel line on a pixel's centre stays one sharp pixel wide.
double crisp(double v) { return std::floor(v) + 0.5; }

// The legend's entries: centred rows, wrapped at the panel's width. Returns its height.
// A panel of one line has none: its title names the line.
double layOutLegend(TrendLayout& layout, double top, const TrendPanel& panel,
                    const QFontMetricsF& fm) {
    if (panel.lines.size() < 2) return 0;
    const QRectF& area = layout.area;
    const double room = area.width() - 2 * kPad;
    const double lineHeight = fm.height() + 2;
    auto entryWidth = [&](const TrendLine& line) {
        return kLegendSwatch + 4 + fm.horizontalAdvance(line.name) + 2;
    };
    std::vector<std::vector<std::size_t>> rows(1);
    std::vector<double> widths(1, 0);
    for (std::size_t i = 0; i < panel.lines.size(); ++i) {
        const double w = entryWidth(panel.lines[i]);
        if (!rows.back().empty() && widths.back() + kLegendGap + w > room) {
            rows.emplace_back();
            widths.push_back(0);
        }
        widths.back() += (rows.back().empty() ? 0 : kLegendGap) + w;
        rows.back().push_back(i);
    }
    layout.legend.resize(panel.lines.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        double x = std::round(area.left() + (area.width() - widths[r]) / 2);
        const double y = top + r * lineHeight;
        for (std::size_t i : rows[r]) {
            const double w = entryWidth(panel.lines[i]);
            layout.legend[i] = {
                QRectF(x, std::round(y + (lineHeight - kLegendSwatch) / 2), kLegendSwatch,
                       kLegendSwatch),
                QRectF(x + kLegendSwatch + 4, y, w - kLegendSwatch - 4, lineHeight)};
            x += w + kLegendGap;
        }
    }
    return rows.size() * lineHeight;
}

}  // namespace

QFont TrendFont(int pixelSize, bool bold) {
    QFont font;
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei"),
                      QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QRectF EnginePanelRect(const QRectF& area) {
    return QRectF(area.left(), area.top(), std::floor(area.width() * kEngineChartShare),
                  area.height());
}

QRectF AlexaPanelRect(const QRectF& area) {
    const QRectF engines = EnginePanelRect(area);
    return QRectF(engines.right(), area.top(), area.right() - engines.right(), area.height());
}

TrendPanels MakeTrendPanels(const Trend& trend, TrendKind kind, QSizeF size) {
    const QRectF area(QPointF(0, 0), size);
    return {EnginePanel(trend, kind, DateTickCount(EnginePanelRect(area).width())),
            AlexaPanel(trend, DateTickCount(AlexaPanelRect(area).width()))};
}

TrendLayout LayOutTrendPanel(const QRectF& area, const TrendPanel& panel) {
    TrendLayout layout;
    layout.area = area;
    const QFontMetricsF tfm(TrendFont(kTitlePixels, true));
    const QFontMetricsF lfm(TrendFont(kLabelPixels));
    double top = area.top() + kPad;
    layout.title = QRectF(area.left(), top, area.width(), tfm.height());
    top += tfm.height() + 4;
    top += layOutLegend(layout, top, panel, lfm) + 8;
    for (const TrendTick& t : panel.values.ticks)
        layout.labelWidth = std::max(layout.labelWidth, lfm.horizontalAdvance(t.label));
    const double left = area.left() + kPad + layout.labelWidth + 6;
    const double right = area.right() - 2 * kPad;
    const double bottom = area.bottom() - kPad - lfm.height() - 4;
    if (right - left >= 10 && bottom - top >= 10)
        layout.plot =
            QRectF(QPointF(crisp(left), crisp(top)), QPointF(crisp(right), crisp(bottom)));
    return layout;
}

QPointF TrendLayout::position(const TrendPanel& panel, double day, double value) const {
    const double days = panel.days.max - panel.days.min;
    const double values = panel.values.max - panel.values.min;
    const double x = plot.left() + (days > 0 ? (day - panel.days.min) / days : 0.5) * plot.width();
    const double share = values > 0 ? (value - panel.values.min) / values : 0.5;
    const double y = panel.values.reversed ? plot.top() + share * plot.height()
                                           : plot.bottom() - share * plot.height();
    return {x, y};
}

void PaintTrendPanel(QPainter& p, const TrendLayout& layout, const TrendPanel& panel) {
    const QRectF& area = layout.area;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.fillRect(area, kBackground);
    p.setClipRect(area);

    const QFont labelFont = TrendFont(kLabelPixels);
    const QFontMetricsF lfm(labelFont);
    p.setFont(TrendFont(kTitlePixels, true));
    p.setPen(kText);
    p.drawText(layout.title, Qt::AlignCenter, panel.title);
    p.setFont(labelFont);
    for (std::size_t i = 0; i < panel.lines.size() && i < layout.legend.size(); ++i) {
        p.fillRect(layout.legend[i].swatch, TrendColour(panel.lines[i].rgb));
        p.setPen(kText);
        p.drawText(layout.legend[i].label, Qt::AlignLeft | Qt::AlignVCenter, panel.lines[i].name);
    }
    const QRectF& plot = layout.plot;
    if (plot.isEmpty()) {
        p.restore();
        return;
    }
    auto at = [&](double day, double value) { return layout.position(panel, day, value); };

    p.setPen(QPen(kGridLine, 1));
    for (const TrendTick& t : panel.values.ticks) {
        const double y = crisp(at(panel.days.min, t.value).y());
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }
    for (const TrendTick& t : panel.days.ticks) {
        const double x = crisp(at(t.value, panel.values.min).x());
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    }
    p.setPen(QPen(kPlotFrame, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(plot);

    p.setPen(kMuted);
    for (const TrendTick& t : panel.values.ticks) {
        const double y = at(panel.days.min, t.value).y();
        p.drawText(
            QRectF(area.left() + kPad, y - lfm.height() / 2, layout.labelWidth, lfm.height()),
            Qt::AlignRight | Qt::AlignVCenter, t.label);
    }
    for (const TrendTick& t : panel.days.ticks) {
        const double w = lfm.horizontalAdvance(t.label) + 2;
        const double x = std::clamp(at(t.value, panel.values.min).x() - w / 2, area.left() + 2,
                                    area.right() - 2 - w);
        p.drawText(QRectF(x, plot.bottom() + 4, w, lfm.height()), Qt::AlignCenter, t.label);
    }

    p.setClipRect(plot.adjusted(-kMarkerSize, -kMarkerSize, kMarkerSize, kMarkerSize));
    for (const TrendLine& line : panel.lines) {
        const QColor colour = TrendColour(line.rgb);
        QPen pen(colour, kLineWidth);
        pen.setJoinStyle(Qt::RoundJoin);
        pen.setCapStyle(Qt::RoundCap);
        for (const auto& run : line.runs) {
            if (run.size() > 1) {
                // In short pieces that share their end points: the raster engine strokes a
                // wide line of a year of days in one piece several times slower.
                constexpr std::size_t kPiece = 16;
                p.setPen(pen);
                p.setBrush(Qt::NoBrush);
                QPolygonF piece;
                piece.reserve(kPiece + 1);
                // At most one point per pixel column (and the run's last one): ten years
                // of days on a chart a thousand pixels wide would otherwise stroke three
                // or four segments into every column, none of them seen.
                double column = std::numeric_limits<double>::quiet_NaN();
                for (std::size_t i = 0; i < run.size(); ++i) {
                    const QPointF point = at(run[i].x, run[i].y);
                    const double pointColumn = std::floor(point.x());
                    if (pointColumn == column && i + 1 != run.size()) continue;
                    column = pointColumn;
                    piece.append(point);
                    if (piece.size() > qsizetype(kPiece) || i + 1 == run.size()) {
                        p.drawPolyline(piece);
                        const QPointF last = piece.back();
                        piece.clear();
                        piece.append(last);
                    }
                }
            }
            // A lone day between gaps would be invisible as a line: it shows as a dot,
            // and so does every day of a short history.
            if (run.size() == 1 || panel.marksPoints) {
                p.setPen(Qt::NoPen);
                p.setBrush(colour);
                for (const TrendPoint& pt : run)
                    p.drawEllipse(at(pt.x, pt.y), kMarkerSize / 2, kMarkerSize / 2);
            }
        }
    }
    p.restore();
}

std::optional<TrendHit> HitTrendPoint(const TrendLayout& layout, const TrendPanel& panel,
                                      QPointF pos, double radius) {
    if (layout.plot.isEmpty() ||
        !layout.plot.adjusted(-radius, -radius, radius, radius).contains(pos))
        return std::nullopt;
    std::optional<TrendHit> best;
    double bestDistance = radius * radius;
    for (const TrendLine& line : panel.lines) {
        for (const auto& run : line.runs) {
            for (const TrendPoint& pt : run) {
                const QPointF at = layout.position(panel, pt.x, pt.y);
                const QPointF d = at - pos;
                const double distance = d.x() * d.x() + d.y() * d.y();
                if (distance <= bestDistance) {
                    bestDistance = distance;
                    best = TrendHit{&line, &pt, at};
                }
            }
        }
    }
    return best;
}

void PaintTrendHighlight(QPainter& p, const TrendHit& hit) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(TrendColour(hit.line->rgb), 2));
    p.setBrush(kBackground);
    p.drawEllipse(hit.at, kMarkerSize, kMarkerSize);
    p.restore();
}

void PaintTrendPanels(QPainter& painter, const QRectF& area, const TrendPanels& panels) {
    PaintTrendPanel(painter, LayOutTrendPanel(EnginePanelRect(area), panels.engines),
                    panels.engines);
    PaintTrendPanel(painter, LayOutTrendPanel(AlexaPanelRect(area), panels.alexa), panels.alexa);
}

QImage TrendImage(const TrendPanels& panels, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(kBackground);
    QPainter painter(&image);
    PaintTrendPanels(painter, QRectF(QPointF(0, 0), QSizeF(size)), panels);
    painter.end();
    return image;
}

}  // namespace orvex
