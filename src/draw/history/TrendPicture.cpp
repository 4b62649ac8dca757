#include "draw/history/TrendPicture.h"

#include "core/base/AtomicFile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImageWriter>
#include <QPainterPath>
#include <QPolygonF>
#include <QSvgGenerator>

#include <algorithm>

namespace orvex {
namespace {

using namespace trendlook;

constexpr double kPad = 8;
constexpr double kLegendSwatch = 10;
constexpr double kLegendGap = 14;

struct Mapper {
    QRectF plot;
    const TrendPanel& panel;
    double x(double day) const {
        const double span = panel.days.max - panel.days.min;
        return plot.left() + (span > 0 ? (day - panel.days.min) / span : 0.5) * plot.width();
    }
    double y(double value) const {
        const double span = panel.values.max - panel.values.min;
        const double share = span > 0 ? (value - panel.values.min) / span : 0.5;
        return panel.values.reversed ? plot.top() + share * plot.height() : plot.bottom() - share * plot.height();
    }
};

// The legend's rows: entries centred, wrapped at the panel's width.
double paintLegend(QPainter& p, const QRectF& area, double top, const TrendPanel& panel, const QFontMetricsF& fm) {
    std::vector<std::vector<std::size_t>> rows(1);
    std::vector<double> widths(1, 0);
    const double room = area.width() - 2 * kPad;
    auto entryWidth = [&](std::size_t i) { return kLegendSwatch + 4 + fm.horizontalAdvance(panel.lines[i].name); };
    for (std::size_t i = 0; i < panel.lines.size(); ++i) {
        const double w = entryWidth(i);
        if (!rows.back().empty() && widths.back() + kLegendGap + w > room) {
            rows.emplace_back();
            widths.push_back(0);
        }
        widths.back() += (rows.back().empty() ? 0 : kLegendGap) + w;
        rows.back().push_back(i);
    }
    const double lineHeight = fm.height() + 2;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        double x = area.left() + (area.width() - widths[r]) / 2;
        const double y = top + r * lineHeight;
        for (std::size_t i : rows[r]) {
            const TrendLine& line = panel.lines[i];
            p.fillRect(QRectF(x, y + (lineHeight - kLegendSwatch) / 2, kLegendSwatch, kLegendSwatch),
                       TrendColour(line.rgb));
            p.setPen(kText);
            const double w = fm.horizontalAdvance(line.name);
            p.drawText(QRectF(x + kLegendSwatch + 4, y, w + 2, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                       line.name);
            x += entryWidth(i) + kLegendGap;
        }
    }
    return panel.lines.empty() ? 0 : rows.size() * lineHeight;
}

QByteArray pngBytes(const QImage& image, QString* error) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image)) {
        *error = writer.errorString();
        return {};
    }
    return bytes;
}

QByteArray svgBytes(const TrendPanels& panels, QSize size) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    generator.setTitle(panels.engines.title);
    QPainter painter(&generator);
    PaintTrendPanels(painter, QRectF(QPointF(0, 0), QSizeF(size)), panels);
    painter.end();
    return bytes;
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
    return QRectF(area.left(), area.top(), std::floor(area.width() * kEngineChartShare), area.height());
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

void PaintTrendPanel(QPainter& p, const QRectF& area, const TrendPanel& panel) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.fillRect(area, kBackground);
    p.setClipRect(area);

    const QFont titleFont = TrendFont(kTitlePixels, true);
    const QFont labelFont = TrendFont(kLabelPixels);
    const QFontMetricsF tfm(titleFont);
    const QFontMetricsF lfm(labelFont);

    double top = area.top() + kPad;
    p.setFont(titleFont);
    p.setPen(kText);
    p.drawText(QRectF(area.left(), top, area.width(), tfm.height()), Qt::AlignCenter, panel.title);
    top += tfm.height() + 4;
    p.setFont(labelFont);
    top += paintLegend(p, area, top, panel, lfm) + 8;

    double labelWidth = 0;
    for (const TrendTick& t : panel.values.ticks) labelWidth = std::max(labelWidth, lfm.horizontalAdvance(t.label));
    const double left = area.left() + kPad + labelWidth + 6;
    const double right = area.right() - 2 * kPad;
    const double bottom = area.bottom() - kPad - lfm.height() - 4;
    const QRectF plot(left, top, right - left, bottom - top);
    if (plot.width() < 10 || plot.height() < 10) {
        p.restore();
        return;
    }
    const Mapper map{plot, panel};

    p.setPen(QPen(kGridLine, 1));
    for (const TrendTick& t : panel.values.ticks) p.drawLine(QPointF(plot.left(), map.y(t.value)), QPointF(plot.right(), map.y(t.value)));
    for (const TrendTick& t : panel.days.ticks) p.drawLine(QPointF(map.x(t.value), plot.top()), QPointF(map.x(t.value), plot.bottom()));
    p.setPen(QPen(kPlotFrame, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(plot);

    p.setPen(kMuted);
    for (const TrendTick& t : panel.values.ticks) {
        const double y = map.y(t.value);
        p.drawText(QRectF(area.left() + kPad, y - lfm.height() / 2, labelWidth, lfm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, t.label);
    }
    for (const TrendTick& t : panel.days.ticks) {
        const double w = lfm.horizontalAdvance(t.label) + 2;
        double x = map.x(t.value) - w / 2;
        x = std::clamp(x, area.left() + 2, area.right() - 2 - w);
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
                QPolygonF polyline;
                polyline.reserve(qsizetype(run.size()));
                for (const TrendPoint& pt : run) polyline.append(QPointF(map.x(pt.x), map.y(pt.y)));
                p.setPen(pen);
                p.setBrush(Qt::NoBrush);
                p.drawPolyline(polyline);
            }
            // A lone day between gaps would be invisible as a line: it shows as a dot,
            // and so does every day of a short history.
            if (run.size() == 1 || panel.marksPoints) {
                p.setPen(Qt::NoPen);
                p.setBrush(colour);
                for (const TrendPoint& pt : run)
                    p.drawEllipse(QPointF(map.x(pt.x), map.y(pt.y)), kMarkerSize / 2, kMarkerSize / 2);
            }
        }
    }
    p.restore();
}

void PaintTrendPanels(QPainter& painter, const QRectF& area, const TrendPanels& panels) {
    PaintTrendPanel(painter, EnginePanelRect(area), panels.engines);
    PaintTrendPanel(painter, AlexaPanelRect(area), panels.alexa);
}

QImage TrendImage(const TrendPanels& panels, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(kBackground);
    QPainter painter(&image);
    PaintTrendPanels(painter, QRectF(QPointF(0, 0), QSizeF(size)), panels);
    painter.end();
    return image;
}

PictureFormat PictureFormatOf(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png")) return PictureFormat::Png;
    if (suffix == QLatin1String("svg")) return PictureFormat::Svg;
    return PictureFormat::Unknown;
}

PictureResult WriteTrendPicture(const QString& path, const Trend& trend, TrendKind kind, QSize size) {
    PictureResult result;
    const PictureFormat format = PictureFormatOf(path);
    if (format == PictureFormat::Unknown) {
        result.error = QStringLiteral("not a .png or .svg file name");
        return result;
    }
    const TrendPanels panels = MakeTrendPanels(trend, kind, QSizeF(size));
    QByteArray bytes;
    if (format == PictureFormat::Png) {
        const QImage image = TrendImage(panels, size);
        if (image.isNull()) {
            result.error = QStringLiteral("not enough memory for a %1 x %2 picture").arg(size.width()).arg(size.height());
            return result;
        }
        bytes = pngBytes(image, &result.error);
        if (bytes.isEmpty()) return result;
    } else {
        bytes = svgBytes(panels, size);
    }
    if (!WriteFileAtomically(path, bytes, &result.error)) return result;
    result.written = true;
    result.points = panels.points();
    return result;
}

}  // namespace orvex
