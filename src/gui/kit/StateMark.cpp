#include "gui/kit/StateMark.h"

#include <QPainter>

namespace orvex {
namespace {

bool Unreached(const SlotStatus& status) {
    return status.state == ProbeState::Pending && status.reason != SlotStatus::PendingReason();
}

}  // namespace

QColor StateMarkColour(const SlotStatus& status) {
    if (status.state == ProbeState::Blocked) return kBlockedMarkColour;
    if (status.state == ProbeState::Failed || Unreached(status)) return kFailedMarkColour;
    return {};
}

bool StateIsPlain(const SlotStatus& status) {
    return status.state == ProbeState::Ok ||
           (status.state == ProbeState::Pending && !Unreached(status));
}

void PaintStateMark(QPainter& p, const QLabel& label, const QColor& mark) {
    if (!mark.isValid()) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(mark);
    const QRect textRect = label.fontMetrics().boundingRect(label.contentsRect(),
                                                            int(label.alignment()), label.text());
    constexpr qreal kSide = 6;
    const QPointF corner(qMin(qreal(textRect.right()) + 3 + kSide, qreal(label.width()) - 2),
                         qreal(textRect.top()) + 1);
    const QPointF triangle[3] = {corner, corner - QPointF(kSide, 0), corner + QPointF(0, kSide)};
    p.drawPolygon(triangle, 3);
    p.restore();
}

StateLabel::StateLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    // Values are cut from pages: never markup.
    setTextFormat(Qt::PlainText);
    setText(text);
}

void StateLabel::setStatus(const SlotStatus& status) {
    m_status = status;
    m_mark = StateMarkColour(status);
    setProperty("troubled", m_mark.isValid());
    QPalette pal = palette();
    if (m_mark.isValid()) {
        if (!m_ownColour) m_ownColour = pal.color(QPalette::WindowText);
        pal.setColor(QPalette::WindowText, m_mark);
    } else if (m_ownColour) {
        pal.setColor(QPalette::WindowText, *m_ownColour);
    }
    setPalette(pal);
    setToolTip(StateIsPlain(status) ? QString() : status.reason);
    update();
}

void StateLabel::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    QPainter p(this);
    PaintStateMark(p, *this, m_mark);
}

}  // namespace orvex
