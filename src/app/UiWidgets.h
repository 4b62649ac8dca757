#pragma once
// Small constructors every window uses for its named controls.

#include <QLabel>
#include <QPushButton>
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

}  // namespace orvex
