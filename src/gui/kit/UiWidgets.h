#pragma once
// Small constructors every window uses for its named controls (and, through
// CompanionWindow.h, the set-up of a companion window).

#include <QLabel>
#include <QPushButton>
#include <QString>

#include "gui/kit/CompanionWindow.h"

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

// The blue button of a window's main action ("查询"). A style sheet takes the drawing of
// the button away from the style, the style's focus frame with it, so the sheet draws
// its own focus mark: a dark ring in the button's border.
inline void MakeAccentButton(QPushButton* button) {
    button->setStyleSheet(QStringLiteral(
        "QPushButton { background: #1f6fd1; color: white; border: 2px solid #1f6fd1; "
        "border-radius: 4px;"
        " padding: 4px 16px; font-weight: bold; }"
        "QPushButton:hover { background: #2b7fe3; border-color: #2b7fe3; }"
        "QPushButton:pressed { background: #1a5fb4; border-color: #1a5fb4; }"
        "QPushButton:focus { border-color: #0a2b66; outline: none; }"
        "QPushButton:disabled { background: #a9c2e3; color: #eef3fa; border-color: #a9c2e3; }"));
}

}  // namespace orvex
