#include "gui/app/Artwork.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStringList>
#include <algorithm>
#include <array>
#include <map>

#include "core/base/EngineTable.h"
#include "gui/kit/UiFont.h"

namespace orvex {
namespace {

struct Badge {
    QColor colour;
    QString glyph;
};

QColor colourOf(std::uint32_t rgb) { return QColor::fromRgb(QRgb(0xFF000000u | rgb)); }

// One colour and one short mark per engine (EngineTable.h): the colour each brand is
// known by and a letter or character a Chinese webmaster recognises at a glance.
Badge engineBadge(std::size_t engine) {
    return {colourOf(kEngines[engine].colour), QString::fromUtf8(kEngines[engine].badge)};
}

void paintBadge(QPainter& p, const QRectF& box, const Badge& badge) {
    const qreal radius = box.width() * 0.24;
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    fill.setColorAt(0, badge.colour.lighter(118));
    fill.setColorAt(1, badge.colour);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(box, radius, radius);
    // One size for the mark of every badge of a height, one or two letters: each size
    // of a face is a font of its own to look up and fill with glyphs at the start.
    QFont f(InterfaceFamily());
    f.setBold(true);
    f.setPixelSize(int(box.height() * 0.64));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignCenter, badge.glyph);
}

void paintIcon(QPainter& p, qreal s) {
    // Rounded tile, three rising bars, a magnifier over them.
    QLinearGradient fill(0, 0, 0, s);
    fill.setColorAt(0, QColor(0x3B, 0x8B, 0xEB));
    fill.setColorAt(1, QColor(0x1A, 0x56, 0xB8));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(0, 0, s, s), s * 0.2, s * 0.2);
    p.setBrush(QColor(255, 255, 255, 150));
    const qreal bw = s * 0.1;
    const std::array<qreal, 3> heights = {0.22, 0.34, 0.48};
    for (int i = 0; i < 3; ++i) {
        const qreal x = s * 0.18 + i * bw * 1.5;
        p.drawRect(QRectF(x, s * 0.82 - s * heights[i], bw, s * heights[i]));
    }
    QPen ring(Qt::white, s * 0.085);
    ring.setCapStyle(Qt::RoundCap);
    p.setPen(ring);
    p.setBrush(Qt::NoBrush);
    const QPointF c(s * 0.56, s * 0.42);
    const qreal r = s * 0.2;
    p.drawEllipse(c, r, r);
    p.drawLine(QPointF(c.x() + r * 0.72, c.y() + r * 0.72), QPointF(s * 0.84, s * 0.8));
}

}  // namespace

namespace {

// The window icon painted at a size when that size is first asked for, and kept: the
// start paints none of them, a desktop that wants the window's icon gets the sizes it
// asks for.
class PaintedIconEngine final : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = std::max(1, std::min(size.width(), size.height()));
        QPixmap& pm = m_painted[side];
        if (pm.isNull()) {
            pm = QPixmap(side, side);
            pm.fill(Qt::transparent);
            QPainter p(&pm);
            p.setRenderHint(QPainter::Antialiasing);
            paintIcon(p, side);
        }
        return pm;
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (int side : {16, 24, 32, 48, 64, 128, 256}) sizes.append(QSize(side, side));
        return sizes;
    }
    QIconEngine* clone() const override { return new PaintedIconEngine(*this); }

private:
    std::map<int, QPixmap> m_painted;
};

}  // namespace

QIcon AppIcon() { return QIcon(new PaintedIconEngine); }

Picture::Painter EngineBadgePainter(std::size_t engine) {
    const Badge badge = engineBadge(engine % kEngineCount);
    return [badge](QPainter& p, const QRectF& r, const QWidget&) {
        const qreal side = qMin(r.width(), r.height());
        paintBadge(p, QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side),
                   badge);
    };
}

Picture::Painter RatingCaptionPainter(int rating) {
    struct Caption {
        Badge badge;
        QString text;
    };
    const RatingRow& row = kRatings[std::size_t(rating) % kRatingCount];
    const Caption caption{{colourOf(row.colour), QString::fromUtf8(row.badge)},
                          QString::fromUtf8(row.name)};
    return [caption](QPainter& p, const QRectF& r, const QWidget& w) {
        QFont f = w.font();
        f.setBold(true);
        const QFontMetricsF fm(f);
        const qreal side = qMin(r.height() - 2, 20.0);
        const qreal textWidth = fm.horizontalAdvance(caption.text);
        const qreal total = side + 6 + textWidth;
        const qreal x = r.center().x() - total / 2;
        paintBadge(p, QRectF(x, r.center().y() - side / 2, side, side), caption.badge);
        p.setFont(f);
        p.setPen(palette::kText);
        p.drawText(QRectF(x + side + 6, r.top(), textWidth + 2, r.height()),
                   Qt::AlignVCenter | Qt::AlignLeft, caption.text);
    };
}

Picture::Painter ArrowPainter(bool next) {
    return [next](QPainter& p, const QRectF& r, const QWidget& w) {
        const auto* picture = qobject_cast<const Picture*>(&w);
        const bool hover = picture && picture->isHovered();
        const qreal side = qMin(r.width(), r.height()) - 2;
        const QRectF disc(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
        p.setPen(QPen(hover ? palette::kAccent : palette::kBorder, 1.2));
        p.setBrush(hover ? QColor(0xE8, 0xF1, 0xFD) : palette::kCard);
        p.drawEllipse(disc);
        QPainterPath chevron;
        const qreal a = side * 0.16;
        const QPointF c = disc.center();
        const qreal dir = next ? 1 : -1;
        chevron.moveTo(c.x() - dir * a * 0.7, c.y() - a * 1.3);
        chevron.lineTo(c.x() + dir * a * 0.8, c.y());
        chevron.lineTo(c.x() - dir * a * 0.7, c.y() + a * 1.3);
        QPen pen(palette::kAccent, side * 0.11);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPath(chevron);
    };
}

}  // namespace orvex
