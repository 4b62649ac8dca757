#pragma once
// Small constructors every window uses for its named controls.

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QString>

namespace orvex {

// A label under its control name that shows its text as plain text: labels may show
// values cut from pages, which must never be read as markup.
inline QLabel* MakeLabel(const QString& name, const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

inline QPushButton* MakeButton(const QString& name, const QString& caption, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

// What every companion window (report, domain list, history) is: application-modal
// without a nested event loop, discarded when closed, of a fixed size, with the
// program's icon. Such windows are made with new and shown with show().
inline void SetUpCompanionWindow(QWidget* window, const QString& name, int width, int height) {
    window->setObjectName(name);
    window->setWindowModality(Qt::ApplicationModal);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setFixedSize(width, height);
    if (QWidget* parent = window->parentWidget()) window->setWindowIcon(parent->windowIcon());
}

// Centres a window on the screen it opens on (its parent's, else the primary one),
// within the area the desktop's panels leave free.
inline void CentreOnScreen(QWidget* window) {
    QWidget* parent = window->parentWidget();
    QScreen* screen = parent ? parent->screen() : window->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    window->move(area.left() + (area.width() - window->width()) / 2,
                 area.top() + (area.height() - window->height()) / 2);
}

}  // namespace orvex
