// The trend picture written to a file (orvex-cli history chart): PNG or SVG. Apart from
// the painting, so that a program that only paints (the window) does not load Qt's SVG
// module at its start.

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QSvgGenerator>

#include "core/base/AtomicFile.h"
#include "draw/history/TrendPicture.h"

namespace orvex {
namespace {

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
    generator.setTitle(panels.engines.title + QStringLiteral(" / ") + panels.alexa.title);
    QPainter painter(&generator);
    PaintTrendPanels(painter, QRectF(QPointF(0, 0), QSizeF(size)), panels);
    painter.end();
    // The generator gives the size in millimetres, which programs turn back into pixels
    // at 90 or 96 dots per inch as they like; plain pixels mean the same to all of them.
    const qsizetype from = bytes.indexOf("<svg width=\"");
    const qsizetype height = from < 0 ? -1 : bytes.indexOf("height=\"", from);
    const qsizetype to = height < 0 ? -1 : bytes.indexOf('"', height + 8);
    if (to < 0) return bytes;
    return bytes.left(from) + "<svg width=\"" + QByteArray::number(size.width()) + "\" height=\"" +
           QByteArray::number(size.height()) + '"' + bytes.mid(to + 1);
}

}  // namespace

PictureFormat PictureFormatOf(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png")) return PictureFormat::Png;
    if (suffix == QLatin1String("svg")) return PictureFormat::Svg;
    return PictureFormat::Unknown;
}

PictureResult WriteTrendPicture(const QString& path, const Trend& trend, TrendKind kind,
                                QSize size) {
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
            result.error = QStringLiteral("not enough memory for a %1 x %2 picture")
                               .arg(size.width())
                               .arg(size.height());
            return result;
        }
        bytes = pngBytes(image, &result.error);
        if (bytes.isEmpty()) return result;
    } else {
        bytes = svgBytes(panels, size);
    }
    if (const FileResult written = WriteFileAtomically(path, bytes); !written) {
        result.error = written.message();
        return result;
    }
    result.written = true;
    result.points = panels.points();
    return result;
}

}  // namespace orvex
