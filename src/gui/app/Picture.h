#pragma once
// The pictures of the main window (engine badges, rating captions, the batch arrows,
// the background of the engine table) are painted in code, so they stay sharp at any
// scale and no image file has to ship with the program. A Picture is a widget that
// paints itself with a given function and, when clickable, acts as a button.

#include <QLabel>
#include <QWidget>
#include <functional>

namespace orvex {

class Picture : public QWidget {
    Q_OBJECT
public:
    using Painter = std::function<void(QPainter&, const QRectF&, const QWidget&)>;

    explicit Picture(Painter painter, QWidget* parent = nullptr);
    // Clickable pictures show a hand pointer and emit clicked() on a left-button
    // release inside them.
    void setClickable(bool clickable);
    bool isClickable() const { return m_clickable; }
    bool isHovered() const { return m_hovered; }

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Painter m_painter;
    bool m_clickable = false;
    bool m_pressed = false;
    bool m_hovered = false;
};

// A plain-text label that emits clicked() on a left-button release inside it; the
// value labels of the main window are links into the engines' result pages.
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickLabel(const QString& text, QWidget* parent = nullptr);

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_pressed = false;
};

}  // namespace orvex
