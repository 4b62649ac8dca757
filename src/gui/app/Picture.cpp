#include "gui/app/Picture.h"

#include <QMouseEvent>
#include <QPainter>

namespace orvex {

Picture::Picture(Painter painter, QWidget* parent)
    : QWidget(parent), m_painter(std::move(painter)) {
    setAttribute(Qt::WA_Hover);
}

void Picture::setClickable(bool clickable) {
    m_clickable = clickable;
    if (clickable)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void Picture::paintEvent(QPaintEvent*) {
    if (!m_painter) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    m_painter(p, QRectF(rect()), *this);
}

void Picture::mousePressEvent(QMouseEvent* event) {
    if (m_clickable && event->button() == Qt::LeftButton) {
        m_pressed = true;
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void Picture::mouseReleaseEvent(QMouseEvent* event) {
    if (m_clickable && event->button() == Qt::LeftButton && m_pressed) {
        m_pressed = false;
        event->accept();
        if (rect().contains(event->position().toPoint())) Q_EMIT clicked();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void Picture::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    if (m_clickable) update();
    QWidget::enterEvent(event);
}

void Picture::leaveEvent(QEvent* event) {
    m_hovered = false;
    if (m_clickable) update();
    QWidget::leaveEvent(event);
}

ClickLabel::ClickLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    // Values come from result pages: never interpreted as markup.
    setTextFormat(Qt::PlainText);
    setText(text);
}

void ClickLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_pressed) {
        m_pressed = false;
        event->accept();
        if (rect().contains(event->position().toPoint())) Q_EMIT clicked();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

}  // namespace orvex
